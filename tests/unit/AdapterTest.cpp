#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "device/Exchange.h"
#include "link/Adapter.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

class AdapterTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  FakeFtd2xx ftd{clock};
};

TEST_F(AdapterTest, NothingAttachedListsAndOpensNothing) {
  std::uint32_t ids[50];
  EXPECT_EQ(ListAdapters(ftd, 50, ids), 0);
  EXPECT_EQ(OpenAdapter(ftd, 1, 2400), 0u);
}

TEST_F(AdapterTest, OnlyFt232RAndFtXAreListedAndSkippedDevicesLeaveNoGap) {
  ftd.adapters = {
      {FtDeviceFt232R, 11},           {6, 12}, {FtDeviceFtX, 13},   {FtDeviceFt232R, 14, true},
      {FtDeviceFtX, 15, false, true}, {8, 16}, {FtDeviceFt232R, 17}};
  std::uint32_t ids[50] = {};
  ASSERT_EQ(ListAdapters(ftd, 50, ids), 3);
  EXPECT_THAT(std::vector<std::uint32_t>(ids, ids + 3), ElementsAre(11u, 13u, 17u));
  // The accepted adapter behind the skipped ones opens as itself.
  EXPECT_NE(OpenAdapter(ftd, 17, 2400), 0u);
  EXPECT_EQ(ftd.calls[ftd.calls.size() - 5], "Open(6)");
  EXPECT_EQ(OpenAdapter(ftd, 12, 2400), 0u);  // a type-6 device cannot be opened
}

TEST_F(AdapterTest, ListRespectsTheCallersCapacity) {
  for (std::uint32_t i = 0; i < 5; ++i) ftd.adapters.push_back({FtDeviceFt232R, 100 + i});
  std::uint32_t ids[2];
  EXPECT_EQ(ListAdapters(ftd, 2, ids), 2);
  EXPECT_EQ(ids[1], 101u);
}

TEST_F(AdapterTest, OpenConfiguresTheLineInOrder) {
  ftd.adapters = {{FtDeviceFt232R, 7}, {FtDeviceFtX, 9}};
  const FtHandle h = OpenAdapter(ftd, 9, 2400);
  EXPECT_NE(h, 0u);
  EXPECT_THAT(ftd.calls, ElementsAre("CreateDeviceInfoList", "GetDeviceInfoDetail(0)",
                                     "GetDeviceInfoDetail(1)", "Open(1)", "SetBaudRate(2400)",
                                     "SetDataCharacteristics(8,0,0)", "SetFlowControl(0,0,0)",
                                     "SetTimeouts(1500,0)"));
}

TEST_F(AdapterTest, OpenLooksOnlyAmongTheFirstTwentyAndTakesTheFirstOfEqualIds) {
  for (std::uint32_t i = 0; i < 21; ++i) ftd.adapters.push_back({FtDeviceFt232R, 1000 + i});
  std::uint32_t ids[50];
  ASSERT_EQ(ListAdapters(ftd, 50, ids), 21);    // the port search sees the 21st...
  EXPECT_EQ(OpenAdapter(ftd, 1020, 2400), 0u);  // ...but it cannot be opened
  EXPECT_NE(OpenAdapter(ftd, 1019, 2400), 0u);

  ftd.adapters = {{FtDeviceFt232R, 5}, {FtDeviceFt232R, 5}};
  ftd.calls.clear();
  OpenAdapter(ftd, 5, 2400);
  EXPECT_EQ(ftd.calls[3], "Open(0)");
}

TEST_F(AdapterTest, FailedOpenGivesNoHandle) {
  ftd.adapters = {{FtDeviceFt232R, 3, false, false, true}};
  EXPECT_EQ(OpenAdapter(ftd, 3, 2400), 0u);
}

TEST_F(AdapterTest, WriteResultRules) {
  struct Case {
    bool fails;
    int shortBy;
    int expected;
  };
  for (const Case c :
       {Case{false, 0, 0}, Case{true, 0, -1}, Case{false, 1, -2}, Case{true, 3, -2}}) {
    ftd.writeFails = c.fails;
    ftd.writeShortBy = c.shortBy;
    const std::uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(WriteBytes(ftd, 1, bytes, 3), c.expected) << c.fails << " " << c.shortBy;
  }
}

TEST_F(AdapterTest, ShortReadReturnsWhatCameAfterTheTimeOut) {
  ftd.rx = {1, 2, 3};
  std::uint8_t buf[5];
  const Millis start = clock.Now();
  EXPECT_EQ(ReadBytes(ftd, 1, buf, 5), 3);
  EXPECT_EQ(clock.Now() - start, 1500);
  ftd.readFails = true;
  EXPECT_EQ(ReadBytes(ftd, 1, buf, 1), -1);
}

TEST_F(AdapterTest, SetControlLinesChangesOnlyTheSelectedLines) {
  struct Case {
    std::uint8_t before, change, mode;
  };
  const Case cases[] = {
      {0x08, 0x80, 0xF0},  // CBUS3 low
      {0x00, 0x88, 0xF8},  // CBUS3 high
      {0x0F, 0x40, 0xFB},  // CBUS2 low, the others stay high
      {0x03, 0x44, 0xF7},  // CBUS2 high, CBUS0/1 keep their levels
      {0x0B, 0x80, 0xF3},  // 0x80 after 0x88: only CBUS3 goes low
  };
  for (const Case& c : cases) {
    ftd.cbusLevels = c.before;
    ftd.calls.clear();
    EXPECT_EQ(SetControlLines(ftd, 1, 0x0F, c.change), 0);
    EXPECT_THAT(ftd.calls,
                ElementsAre("GetBitMode", "SetBitMode(" + std::to_string(c.mode) + ",32)"));
  }
  ftd.getBitModeFails = true;
  ftd.calls.clear();
  EXPECT_EQ(SetControlLines(ftd, 1, 0x0F, 0x88), -1);
  EXPECT_THAT(ftd.calls, ElementsAre("GetBitMode"));
}

std::string CloseAt(Millis t) {
  return "Close@" + std::to_string(t);
}

TEST_F(AdapterTest, CloseWaitsForTheTransmitQueueThenPauses) {
  ftd.txBusyPolls = 2;
  clock.SleepUntil(1000);
  CloseAdapter(ftd, clock, 1);
  // Two looks find bytes waiting, the third an empty queue; 150 ms after it the close.
  const Millis drained = 1000 + 2 * CloseDrainPollMs;
  EXPECT_THAT(ftd.calls,
              ElementsAre("GetStatus", "GetStatus", "GetStatus", CloseAt(drained + 150)));

  ftd.calls.clear();
  ftd.txBusyPolls = 100;
  ftd.statusFails = true;  // unplugged: stop waiting at once
  CloseAdapter(ftd, clock, 1);
  EXPECT_THAT(ftd.calls, ElementsAre("GetStatus", CloseAt(drained + 300)));
}

TEST_F(AdapterTest, CloseWaitsForTheTransmitQueueOnlyUpToTheBound) {
  constexpr int looksInBound = static_cast<int>(CloseDrainLimitMs / CloseDrainPollMs);
  struct Case {
    const char* name;
    int busyLooks;
    Millis drainedAfter;
  };
  for (const Case& c : {Case{"drains at the last look before the bound", looksInBound - 1,
                             CloseDrainLimitMs - CloseDrainPollMs},
                        Case{"never drains", std::numeric_limits<int>::max(), CloseDrainLimitMs}}) {
    ftd.calls.clear();
    ftd.txBusyPolls = c.busyLooks;
    const Millis start = clock.Now();
    // Far beyond the bound the adapter goes away, so a close without a bound ends wrongly
    // instead of never.
    ftd.statusFailsFrom = start + 10 * CloseDrainLimitMs;
    EXPECT_EQ(CloseAdapter(ftd, clock, 1), FtOk) << c.name;
    EXPECT_EQ(ftd.calls.back(), CloseAt(start + c.drainedAfter + 150)) << c.name;
  }
}

class EnsureAdapterOpenTest : public AppFixture {};

TEST_F(EnsureAdapterOpenTest, ReportsTheOutcomeAndItsCallerColoursThePortBox) {
  app.link.SelectPort(1);
  EXPECT_TRUE(EnsureAdapterOpen(app));
  EXPECT_TRUE(app.link.IsOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Lime);

  // An open handle: no call, no recolouring.
  app.form.cbCom.setColour(Colour::Default);
  ftd.calls.clear();
  app.link.SelectPort(99);
  EXPECT_TRUE(EnsureAdapterOpen(app));
  EXPECT_TRUE(ftd.calls.empty());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Default);

  app.link.Close();
  EXPECT_FALSE(EnsureAdapterOpen(app));
  EXPECT_FALSE(app.link.IsOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);

  // The link alone reports the same without any window.
  Ftd2xxPorts ports(ftd, clock);
  Link link(ports, clock);
  link.SelectPort(99);
  EXPECT_FALSE(link.EnsureOpen());
  link.SelectPort(1);
  EXPECT_TRUE(link.EnsureOpen());
  EXPECT_TRUE(link.IsOpen());
}

}  // namespace
}  // namespace tq58::test
