// Simulated adapters as the adapter layer lists, opens and closes them.

#include "sim/SimBench.h"

namespace tq58::simtest {
namespace {

SimAdapterConfig Adapter(std::uint32_t type, std::uint32_t portId, bool withDevice = true) {
  SimAdapterConfig config;
  config.type = type;
  config.portId = portId;
  config.withDevice = withDevice;
  return config;
}

TEST(SimAdapters, AreListedInOrderWithTheirPortIdsAndTypes) {
  VirtualClock clock;
  SimFtd2xx ftd(clock);
  ftd.AddAdapter(Adapter(FtDeviceFt232R, 11));
  ftd.AddAdapter(Adapter(6, 12));  // a type the program does not take
  ftd.AddAdapter(Adapter(FtDeviceFtX, 13));
  std::uint32_t ports[8] = {};
  ASSERT_EQ(ListAdapters(ftd, 8, ports), 2);
  EXPECT_EQ(ports[0], 11u);
  EXPECT_EQ(ports[1], 13u);
  FtDeviceDetail detail;
  ASSERT_EQ(ftd.GetDeviceInfoDetail(2, detail), FtOk);
  EXPECT_EQ(detail.id, 0x04036015u);
  EXPECT_EQ(ftd.GetDeviceInfoDetail(3, detail), FtDeviceNotFound);
  EXPECT_NE(OpenAdapter(ftd, 13, 2400), 0u);
  EXPECT_EQ(OpenAdapter(ftd, 12, 2400), 0u);
}

TEST(SimAdapters, TheBenchHasTwoFt232RWithADeviceEach) {
  VirtualClock clock;
  const auto ftd = MakeSimulatedBench(clock);
  std::uint32_t ports[4] = {};
  ASSERT_EQ(ListAdapters(*ftd, 4, ports), 2);
  for (const std::uint32_t port : {1u, 2u}) {
    EXPECT_EQ(ports[port - 1], port);
    SimAdapter* adapter = ftd->FindAdapter(port);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->Config().type, FtDeviceFt232R);
    ASSERT_NE(adapter->Device(), nullptr);
  }
  EXPECT_NE(ftd->FindDevice(1)->Id(), ftd->FindDevice(2)->Id());
}

class SimTwoAdapters : public ::testing::Test {
 protected:
  VirtualClock clock{5000};
  std::unique_ptr<SimFtd2xx> ftd = MakeSimulatedBench(clock);
};

TEST_F(SimTwoAdapters, EachAdapterReachesItsOwnDevice) {
  for (const std::uint32_t port : {2u, 1u}) {
    const FtHandle h = OpenAdapter(*ftd, port, 2400);
    ASSERT_NE(h, 0u);
    for (const LineStep& step : ConfigurationRestart) {
      if (step.change != 0) SetControlLines(*ftd, h, 0x0F, step.change);
      clock.Sleep(step.pause);
    }
    clock.Sleep(50);
    const Bytes frame = Frame(0xF0, 0xFF);
    WriteBytes(*ftd, h, frame.data(), 3);
    std::uint8_t reply[8] = {};
    ASSERT_EQ(ReadBytes(*ftd, h, reply, 8), 8);
    EXPECT_EQ(reply[4] * 256 + reply[5], ftd->FindDevice(port)->Id()) << "port " << port;
    EXPECT_EQ(ftd->FindDevice(3 - port)->Mode(),
              port == 2 ? SimMode::Operating : SimMode::Configuration);
    CloseAdapter(*ftd, clock, h);
  }
}

TEST_F(SimTwoAdapters, AnOpenAdapterCannotBeOpenedTwiceAndAClosedHandleIsDead) {
  const FtHandle first = OpenAdapter(*ftd, 1, 2400);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(OpenAdapter(*ftd, 1, 2400), 0u);
  FtDeviceDetail detail;
  std::uint32_t count = 0;
  ftd->CreateDeviceInfoList(count);
  ftd->GetDeviceInfoDetail(0, detail);
  EXPECT_EQ(detail.flags & 1u, 1u) << "listed as opened";
  EXPECT_EQ(CloseAdapter(*ftd, clock, first), FtOk);
  std::uint8_t b = 0;
  std::uint32_t n = 0;
  EXPECT_EQ(ftd->Write(first, &b, 1, n), FtInvalidHandle);
  const FtHandle second = OpenAdapter(*ftd, 1, 2400);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
}

TEST(SimAdapters, AnAdapterWithNothingBehindItAnswersNothing) {
  VirtualClock clock;
  SimFtd2xx ftd(clock);
  SimAdapter& adapter = ftd.AddAdapter(Adapter(FtDeviceFt232R, 7, false));
  EXPECT_EQ(adapter.Device(), nullptr);
  const FtHandle h = OpenAdapter(ftd, 7, 2400);
  EXPECT_EQ(SetControlLines(ftd, h, 0x0F, 0x44), 0);
  const Bytes frame = Frame(0xF0, 0xFF);
  EXPECT_EQ(WriteBytes(ftd, h, frame.data(), 3), 0);
  const Millis start = clock.Now();
  std::uint8_t echo[3];
  EXPECT_EQ(ReadBytes(ftd, h, echo, 3), 0);
  EXPECT_EQ(clock.Now() - start, 1500);
  EXPECT_EQ(adapter.BytesToDevice().size(), 3u) << "the bytes still went out on the wire";
}

}  // namespace
}  // namespace tq58::simtest
