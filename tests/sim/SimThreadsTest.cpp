// The simulated bench used from several threads at once, as several devices run side by side:
// each thread connects its own Device through its own adapter on its own virtual time, while
// the main thread lists the bus and polls its events.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "adapters/sim/SimBench.h"
#include "tq58/Clock.h"
#include "tq58/Connection.h"
#include "tq58/Device.h"

namespace tq58 {
namespace {

constexpr Millis Start = 10'000;
constexpr std::uint32_t Adapters = 8;

// What one device's connect came to, and what its adapter's wire carried.
struct DeviceRun {
  bool ok = false;
  std::uint16_t deviceId = 0;
  SetupCells setup{};
  Millis took = -1;
  std::vector<std::tuple<LineTime, std::uint8_t, SimDirection>> wire;
};

// A Device of its own on the adapter of `portId`: connected, then closed.
void Connect(SimBench& bench, Clock& clock, std::uint32_t portId, DeviceRun& run) {
  Device device{bench, clock};
  device.SelectPort(portId);
  const Millis start = clock.Now();
  const Result<Connection> connected = Connect(device);
  device.ClosePort();
  run.took = clock.Now() - start;
  run.ok = connected.ok() && connected->readOut.has_value();
  if (!run.ok) return;
  run.deviceId = connected->deviceId;
  run.setup = connected->readOut->setup;
}

// The bench's clock, which notes every wait made while the waiting thread holds the bench's
// lock: a port that waited so would hold up every other thread's port.
class WaitWatch final : public Clock {
 public:
  explicit WaitWatch(Clock& inner) : inner_(inner) {}
  Millis Now() const override { return inner_.Now(); }
  void SleepUntil(Millis t) override {
    ++waits;
    if (bench && bench->HeldByThisThread()) ++waitsHoldingTheBench;
    inner_.SleepUntil(t);
  }

  const SimBench* bench = nullptr;
  std::atomic<int> waits{0};
  std::atomic<int> waitsHoldingTheBench{0};

 private:
  Clock& inner_;
};

void TakeWire(SimBench& bench, std::uint32_t portId, DeviceRun& run) {
  for (const SimWireByte& b : bench.FindAdapter(portId)->Wire())
    run.wire.emplace_back(b.at, b.value, b.direction);
}

TEST(SimThreadsTest, DevicesOnTheirOwnThreadsRunAsEachWouldAlone) {
  // Each adapter alone, one after another, each from the same start.
  VirtualClock aloneClock{Start};
  const std::unique_ptr<SimBench> aloneBench = MakeSimulatedBench(aloneClock, Adapters);
  std::vector<DeviceRun> alone(Adapters);
  for (std::uint32_t id = 1; id <= Adapters; ++id) {
    const ClockThread own(aloneClock, Start);
    Connect(*aloneBench, aloneClock, id, alone[id - 1]);
    TakeWire(*aloneBench, id, alone[id - 1]);
  }

  // All at once, a thread each, while the main thread watches the bus.
  VirtualClock clock{Start};
  WaitWatch watch(clock);
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(watch, Adapters);
  watch.bench = bench.get();
  std::vector<DeviceRun> together(Adapters);
  std::atomic<std::uint32_t> finished{0};
  std::vector<std::thread> threads;
  for (std::uint32_t id = 1; id <= Adapters; ++id) {
    threads.emplace_back([&, id, start = clock.Now()] {
      const ClockThread own(clock, start);
      Connect(*bench, watch, id, together[id - 1]);
      ++finished;
    });
  }
  const std::vector<std::uint32_t> all{1, 2, 3, 4, 5, 6, 7, 8};
  int looks = 0, wrongLists = 0, events = 0;
  do {
    ++looks;
    if (bench->List(OpenAdapterCapacity) != all) ++wrongLists;
    events += static_cast<int>(bench->PollBusEvents().size());
    std::this_thread::yield();
  } while (finished.load() < Adapters);
  for (std::thread& t : threads) t.join();
  for (std::uint32_t id = 1; id <= Adapters; ++id) TakeWire(*bench, id, together[id - 1]);

  EXPECT_GE(looks, 1);
  EXPECT_EQ(wrongLists, 0) << "every adapter listed at every look";
  EXPECT_EQ(events, 0) << "nothing was plugged or pulled";
  EXPECT_EQ(clock.Now(), Start) << "the threads' time is their own";
  EXPECT_GT(watch.waits.load(), 0);
  EXPECT_EQ(watch.waitsHoldingTheBench.load(), 0) << "no port waits out line time in the lock";
  for (std::uint32_t id = 1; id <= Adapters; ++id) {
    SCOPED_TRACE("port " + std::to_string(id));
    const DeviceRun& a = alone[id - 1];
    const DeviceRun& t = together[id - 1];
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.deviceId, 0x1233 + id);
    EXPECT_EQ(t.setup, a.setup);
    EXPECT_GT(a.took, 0);
    EXPECT_EQ(t.took, a.took) << "no other thread's line time counted";
    EXPECT_FALSE(t.wire.empty());
    EXPECT_EQ(t.wire, a.wire) << "the same characters at the same moments";
    EXPECT_FALSE(bench->FindAdapter(id)->IsOpen());
  }
}

TEST(SimThreadsTest, AnUnplugOnTheScheduleHappensInTheTimeOfTheThreadThatReachesIt) {
  VirtualClock clock{Start};
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock, 2);
  bench->Adapter(1).UnplugAt(Start + 300);  // port 2, in the middle of its connect
  std::vector<DeviceRun> runs(2);
  std::vector<std::thread> threads;
  for (std::uint32_t id = 1; id <= 2; ++id) {
    threads.emplace_back([&, id, start = clock.Now()] {
      const ClockThread own(clock, start);
      Connect(*bench, clock, id, runs[id - 1]);
    });
  }
  // The main thread's time stays before the unplug: its looks do not bring it about.
  std::vector<BusEvent> events = bench->PollBusEvents();
  for (std::thread& t : threads) t.join();
  for (const BusEvent& e : bench->PollBusEvents()) events.push_back(e);
  EXPECT_TRUE(runs[0].ok);
  EXPECT_FALSE(runs[1].ok) << "its own thread reached the unplug";
  EXPECT_EQ(events, (std::vector<BusEvent>{{BusEvent::Kind::Left, 2}})) << "reported once";
  EXPECT_EQ(bench->List(OpenAdapterCapacity), std::vector<std::uint32_t>{1});
  EXPECT_EQ(clock.Now(), Start);
}


TEST(SimThreadsTest, AnotherDevicesOpenDoesNotBringAboutAnUnplugAheadOfItsOwnTime) {
  VirtualClock clock{Start};
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock, 2);
  bench->Adapter(1).UnplugAt(Start + 5'000);  // port 2
  // Port 1's device is far ahead on its own timeline when it opens its adapter (as after a
  // whole update), while port 2's has not yet begun.
  std::thread ahead([&] {
    const ClockThread own(clock, Start + 10'000);
    EXPECT_NE(bench->Open(1, 2400), nullptr);
  });
  ahead.join();
  std::thread behind([&] {
    const ClockThread own(clock, Start);
    EXPECT_NE(bench->Open(2, 2400), nullptr) << "unplugged in another device's time";
  });
  behind.join();
}

}  // namespace
}  // namespace tq58
