// Simulated adapters as the bench lists, opens and closes them through its port.

#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

SimAdapterConfig Adapter(SimChip chip, std::uint32_t portId, bool withDevice = true) {
  SimAdapterConfig config;
  config.chip = chip;
  config.portId = portId;
  config.withDevice = withDevice;
  return config;
}

using PortIds = std::vector<std::uint32_t>;

TEST(SimAdapters, AreListedInOrderWithTheirPortIdsOnlyWhenTheDeviceCanBeBehind) {
  VirtualClock clock;
  SimBench bench(clock);
  bench.AddAdapter(Adapter(SimChip::Ft232R, 11));
  bench.AddAdapter(Adapter(SimChip::Other, 12));  // a chip the program does not take
  bench.AddAdapter(Adapter(SimChip::FtX, 13));
  bench.AddAdapter(Adapter(SimChip::Ft232R, 14));
  EXPECT_EQ(bench.List(8), (PortIds{11, 13, 14}));
  EXPECT_EQ(bench.List(2), (PortIds{11, 13})) << "at most max";
  EXPECT_EQ(bench.List(0), PortIds{});
  EXPECT_NE(bench.Open(13, 2400), nullptr);
  EXPECT_EQ(bench.Open(12, 2400), nullptr);
  EXPECT_EQ(bench.Open(15, 2400), nullptr) << "not attached";
}

TEST(SimAdapters, TheBenchHasTwoFt232RWithADeviceEach) {
  VirtualClock clock;
  const auto bench = MakeSimulatedBench(clock);
  ASSERT_EQ(bench->List(4), (PortIds{1, 2}));
  for (const std::uint32_t port : {1u, 2u}) {
    SimAdapter* adapter = bench->FindAdapter(port);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->Config().chip, SimChip::Ft232R);
    ASSERT_NE(adapter->Device(), nullptr);
  }
  EXPECT_NE(bench->FindDevice(1)->Id(), bench->FindDevice(2)->Id());
}

TEST(SimAdapters, OpenSetsUpTheDevicesLineAndTheReadTimeOut) {
  VirtualClock clock;
  SimBench bench(clock);
  SimAdapter& adapter = bench.AddAdapter(Adapter(SimChip::Ft232R, 3));
  SimLineSetup odd;
  odd.dataBits = 7;
  odd.stopBits = 2;
  odd.parity = true;
  odd.flowControl = true;
  ASSERT_TRUE(adapter.SetLine(odd));
  ASSERT_TRUE(adapter.SetReadTimeout(20));
  const auto port = bench.Open(3, 2400);
  ASSERT_NE(port, nullptr);
  const SimLineSetup& setup = adapter.LineSetup();
  EXPECT_EQ(setup.baud, 2400u);
  EXPECT_EQ(setup.dataBits, 8);
  EXPECT_EQ(setup.stopBits, 1);
  EXPECT_FALSE(setup.parity);
  EXPECT_FALSE(setup.flowControl);
  EXPECT_EQ(adapter.ReadTimeoutMs(), 1500u);
}

class SimTwoAdapters : public ::testing::Test {
 protected:
  VirtualClock clock{5000};
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
};

TEST_F(SimTwoAdapters, EachAdapterReachesItsOwnDevice) {
  for (const std::uint32_t portId : {2u, 1u}) {
    const std::unique_ptr<OpenPort> port = bench->Open(portId, 2400);
    ASSERT_NE(port, nullptr);
    for (const LineStep& step : ConfigurationRestart) {
      if (step.change != 0) port->DriveCbus(step.change);
      clock.Sleep(step.pause);
    }
    clock.Sleep(50);
    const Bytes frame = Frame(0xF0, 0xFF);
    port->Write(frame.data(), 3);
    std::uint8_t reply[8] = {};
    ASSERT_EQ(port->Read(reply, 8), 8);
    EXPECT_EQ(reply[4] * 256 + reply[5], bench->FindDevice(portId)->Id()) << "port " << portId;
    EXPECT_EQ(bench->FindDevice(3 - portId)->Mode(),
              portId == 2 ? SimMode::Operating : SimMode::Configuration);
  }
}

TEST_F(SimTwoAdapters, AnOpenAdapterCannotBeOpenedTwiceAndItsPortClosesItAfterAPause) {
  std::unique_ptr<OpenPort> first = bench->Open(1, 2400);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(bench->FindAdapter(1)->IsOpen());
  EXPECT_EQ(bench->Open(1, 2400), nullptr);
  EXPECT_EQ(first->Unsent(), 0u) << "still usable after the refused open";
  const Millis start = clock.Now();
  first.reset();
  EXPECT_EQ(clock.Now() - start, 150);
  EXPECT_FALSE(bench->FindAdapter(1)->IsOpen());
  EXPECT_NE(bench->Open(1, 2400), nullptr);
}

TEST(SimAdapters, AnAdapterWithNothingBehindItAnswersNothing) {
  VirtualClock clock;
  SimBench bench(clock);
  SimAdapter& adapter = bench.AddAdapter(Adapter(SimChip::Ft232R, 7, false));
  EXPECT_EQ(adapter.Device(), nullptr);
  const std::unique_ptr<OpenPort> port = bench.Open(7, 2400);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->DriveCbus(0x44));
  const Bytes frame = Frame(0xF0, 0xFF);
  EXPECT_EQ(port->Write(frame.data(), 3), 0);
  const Millis start = clock.Now();
  std::uint8_t echo[3];
  EXPECT_EQ(port->Read(echo, 3), 0);
  EXPECT_EQ(clock.Now() - start, 1500);
  EXPECT_EQ(adapter.BytesToDevice().size(), 3u) << "the bytes still went out on the wire";
}

}  // namespace
}  // namespace tq58::simtest
