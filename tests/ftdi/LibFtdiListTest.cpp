// The adapter list, PortIds, opening and closing.

#include <string>
#include <vector>

#include "FtdiFixture.h"
#include "tq58/Port.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/UsbTimeouts.h"

namespace tq58::test {
namespace {

using LibFtdiList = LibFtdiTest;
using Ids = std::vector<std::uint32_t>;

TEST_F(LibFtdiList, ListsTheFt232rAndFtXChipsInPortOrder) {
  bus->Attach(Device(0x6015, 0x1000, 2, {1}, "FTX00002"));
  bus->Attach(Device(0x6014, 0x0900, 1, {3}, "FT232H01"));
  bus->Attach(Device(0x6001, 0x0600, 1, {1, 2}, "A50285BI"));
  bus->Attach(Device(0x6010, 0x0700, 1, {1}, "FT2232H1"));
  bus->Attach(Device(0x6001, 0x0600, 1, {4}, "A50285BJ"));

  const Ids all = {PortIdFromText("A50285BI"), PortIdFromText("A50285BJ"),
                   PortIdFromText("FTX00002")};
  struct Case {
    int max;
    std::ptrdiff_t count;
  };
  for (const Case& c : {Case{8, 3}, Case{3, 3}, Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{-1, 0}})
    EXPECT_EQ(ftd->List(c.max), Ids(all.begin(), all.begin() + c.count)) << c.max;
}

TEST_F(LibFtdiList, OnlyAListedAdapterOpens) {
  auto ft232h = bus->Attach(Device(0x6014, 0x0900, 1, {1}, "FT232H01"));
  auto ft232r = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  ASSERT_EQ(ftd->List(4), Ids{PortIdFromText("A50285BI")});
  EXPECT_EQ(ftd->Open(PortIdFromText("FT232H01"), 2400), nullptr);  // another chip
  EXPECT_EQ(ftd->Open(PortIdFromText("A50285BJ"), 2400), nullptr);  // not on the bus
  EXPECT_EQ(ft232h->opens, 0);
  EXPECT_EQ(ft232r->opens, 0);
  EXPECT_EQ(diagnostics.str(), "");
  EXPECT_EQ(ftd->LastOpenHint(), "");
}

TEST_F(LibFtdiList, OpenFindsTheAdapterAmongTheFirstOpenAdapterCapacity) {
  std::vector<std::shared_ptr<FakeChip>> chips;
  for (int i = 0; i <= OpenAdapterCapacity; ++i) {
    const std::string serial = "SER" + std::to_string(100 + i);
    chips.push_back(
        bus->Attach(Device(0x6001, 0x0600, 1, {static_cast<std::uint8_t>(i + 1)},
                           serial.c_str())));
  }
  const Ids ids = ftd->List(OpenAdapterCapacity + 1);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(OpenAdapterCapacity + 1));
  EXPECT_NE(ftd->Open(ids[OpenAdapterCapacity - 1], 2400), nullptr);
  EXPECT_EQ(chips[OpenAdapterCapacity - 1]->closes, 1);
  EXPECT_EQ(ftd->Open(ids[OpenAdapterCapacity], 2400), nullptr);
  EXPECT_EQ(chips[OpenAdapterCapacity]->opens, 0);
}

TEST_F(LibFtdiList, AFailedScanLeavesAnEmptyList) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  const Ids before = ftd->List(4);
  ASSERT_EQ(before.size(), 1u);
  bus->scanFails = true;
  EXPECT_EQ(ftd->List(4), Ids{});
  EXPECT_EQ(ftd->Open(before[0], 2400), nullptr);
  EXPECT_EQ(chip->opens, 0);
}

TEST_F(LibFtdiList, PortIdOutlivesRepluggingAndRestarts) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  const Ids before = ftd->List(1);
  ASSERT_EQ(before.size(), 1u);

  chip->plugged = false;
  bus->Attach(Device(0x6001, 0x0600, 3, {4, 1}, "A50285BI"));
  EXPECT_EQ(ftd->List(1), before);

  VirtualClock otherClock;
  auto fake = std::make_unique<FakeBus>(otherClock);
  fake->Attach(Device(0x6001, 0x0600, 1, {1}, "A50285BI"));
  LibFtdi nextRun(otherClock, std::move(fake), nullptr);
  EXPECT_EQ(nextRun.List(1), before);
}

TEST_F(LibFtdiList, WithoutSerialTheIdFollowsThePort) {
  bus->Attach(Device(0x6015, 0x1000, 1, {2}));
  bus->Attach(Device(0x6015, 0x1000, 1, {3}));
  const Ids ids = ftd->List(2);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], 0u);
}

TEST_F(LibFtdiList, OpenSkipsOtherChipsAndSetsUpTheLine) {
  auto ft232h = bus->Attach(Device(0x6014, 0x0900, 1, {1}, "FT232H01"));
  auto ftx = bus->Attach(Device(0x6015, 0x1000, 1, {2}, "FTX00002"));
  const Ids ids = ftd->List(4);
  ASSERT_EQ(ids.size(), 1u);

  const std::unique_ptr<OpenPort> port = ftd->Open(ids[0], 2400);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(ft232h->opens, 0);
  EXPECT_TRUE(ftx->open);
  EXPECT_EQ(ftx->baudOnLine, 2400);
  EXPECT_FALSE(ftx->bitbangFlag);
  EXPECT_EQ(ftx->bits, 8);
  EXPECT_EQ(ftx->stopBits, 0);
  EXPECT_EQ(ftx->parity, 0);
  EXPECT_EQ(ftx->flow, 0);
  EXPECT_EQ(ftx->latencyMs, LibFtdi::LatencyMs);
  EXPECT_EQ(ftx->usbReadTimeoutMs, UsbReadTimeoutMs(AdapterReadTimeoutMs));
  EXPECT_EQ(ftx->usbWriteTimeoutMs, UsbWriteTimeoutMs(0, 0, 2400));
  EXPECT_GT(ftx->usbWriteTimeoutMs, 0);
  EXPECT_TRUE(ftx->cbusMasks.empty());  // opening does not touch the restart line
}

TEST_F(LibFtdiList, ARefusedOpenGivesNoPortAndSaysWhy) {
  struct Case {
    int port;
    void (*state)(FakeChip&);
    const char* hint;
  };
  const Case cases[] = {
      {4, [](FakeChip& c) { c.accessDenied = true; }, "udev rule"},
      {5, [](FakeChip& c) { c.claimedElsewhere = true; }, "another program"},
      {8,
       [](FakeChip& c) {
         c.use.driver = "ftdi_sio";
         c.detachDenied = true;
       },
       "may not detach"},
  };
  for (const Case& c : cases) {
    Restart();
    auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {static_cast<std::uint8_t>(c.port)}));
    c.state(*chip);
    const Ids ids = ftd->List(4);
    ASSERT_EQ(ids.size(), 1u) << c.hint;
    EXPECT_EQ(ftd->Open(ids[0], 2400), nullptr) << c.hint;
    const std::string text = diagnostics.str();
    EXPECT_NE(text.find("USB 1-" + std::to_string(c.port)), std::string::npos) << text;
    EXPECT_NE(text.find(c.hint), std::string::npos) << text;
    EXPECT_EQ("tq58: " + ftd->LastOpenHint() + "\n", text);
  }
}

TEST_F(LibFtdiList, AnAdapterGoneSinceTheListCannotBeOpened) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  const Ids ids = ftd->List(4);
  ASSERT_EQ(ids.size(), 1u);
  chip->plugged = false;
  EXPECT_EQ(ftd->Open(ids[0], 2400), nullptr);
  EXPECT_EQ(chip->opens, 0);
}

TEST_F(LibFtdiList, AnAdapterRefusingTheLatencyTimerIsClosedAgain) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  chip->latencyFails = true;
  const Ids ids = ftd->List(4);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ftd->Open(ids[0], 2400), nullptr);
  EXPECT_FALSE(chip->open);
  EXPECT_EQ(chip->closes, 1);
  EXPECT_NE(ftd->LastOpenHint().find("latency"), std::string::npos) << ftd->LastOpenHint();
}

TEST_F(LibFtdiList, EachPortClosesItsOwnAdapterOnceAndOutlivesTheLibrary) {
  auto first = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  auto second = bus->Attach(Device(0x6015, 0x1000, 1, {3}, "FTX00002"));
  std::unique_ptr<OpenPort> a = ListAndOpen(0);
  std::unique_ptr<OpenPort> b = ListAndOpen(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a.reset();
  EXPECT_FALSE(first->open);
  EXPECT_EQ(first->closes, 1);
  EXPECT_TRUE(second->open);

  ftd.reset();  // the library goes first; the port keeps its adapter
  EXPECT_TRUE(second->open);
  const std::uint8_t byte = 0x11;
  ASSERT_EQ(b->Write(&byte, 1), 0);
  EXPECT_EQ(second->written, std::vector<std::uint8_t>{0x11});
  EXPECT_TRUE(first->written.empty());
  b.reset();
  EXPECT_FALSE(second->open);
  EXPECT_EQ(second->closes, 1);
  EXPECT_EQ(first->closes, 1);
}

TEST_F(LibFtdiList, AnUnpluggedAdapterIsStillReleased) {
  std::shared_ptr<FakeChip> chip;
  std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->plugged = false;
  port.reset();
  EXPECT_FALSE(chip->open);
  EXPECT_EQ(chip->closes, 1);
}

}  // namespace
}  // namespace tq58::test
