// The simulated bench's bus events: the plugs, unplugs and replugs of its schedule reported
// once each, in the order they happened, on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

using Events = std::vector<BusEvent>;
using Ids = std::vector<std::uint32_t>;

BusEvent In(std::uint32_t portId) {
  return {BusEvent::Kind::Arrived, portId};
}
BusEvent Out(std::uint32_t portId) {
  return {BusEvent::Kind::Left, portId};
}

std::string Shown(const Events& events) {
  std::string text;
  for (const BusEvent& e : events)
    text += (e.kind == BusEvent::Kind::Arrived ? "+" : "-") + std::to_string(e.portId) + " ";
  return text;
}

std::vector<SimFault> Faults(const std::vector<std::string>& texts) {
  std::vector<SimFault> faults;
  for (const std::string& text : texts) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    EXPECT_TRUE(fault.has_value()) << error;
    if (fault) faults.push_back(*fault);
  }
  return faults;
}

constexpr Millis Start = 10'000;

struct Poll {
  Millis after;   // since the faults were applied
  Events events;  // what the poll then reports
  Ids listed;     // and the list after it
};

struct ScheduleCase {
  std::string name;
  std::vector<std::string> faults;
  std::vector<Poll> polls;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<ScheduleCase> Schedules() {
  // A third adapter comes, the selected adapter (1) and another one (2) leave, 1 comes back.
  const std::vector<std::string> day = {"plug-after=1000", "unplug-after=2000@1",
                                        "unplug-after=2500@2", "replug-after=4000@1"};
  return {
      {"PolledAsItHappens",
       day,
       {{0, {}, {1, 2}},
        {999, {}, {1, 2}},
        {1000, {In(3)}, {1, 2, 3}},
        {1999, {}, {1, 2, 3}},
        {2000, {Out(1)}, {2, 3}},
        {3000, {Out(2)}, {3}},
        {4000, {In(1)}, {1, 3}},
        {9000, {}, {1, 3}}}},
      {"PolledOnceAfterwardsInTheOrderTheyHappened",
       day,
       {{5000, {In(3), Out(1), Out(2), In(1)}, {1, 3}}, {5001, {}, {1, 3}}}},
      // The plug time of a new adapter keeps its later unplug; a later plug time brings it back.
      {"NewAdapterComesGoesAndComesBack",
       {"plug-after=1000@5", "unplug-after=2000@5", "replug-after=3000@5"},
       {{1500, {In(5)}, {1, 2, 5}}, {3500, {Out(5), In(5)}, {1, 2, 5}}}},
      // Without @ID each new adapter takes the lowest port ID free, and 4 is taken by then; the
      // list keeps the order the adapters were added in.
      {"NextFreePortIds",
       {"plug-after=300@4", "plug-after=200", "plug-after=100"},
       {{250, {In(5), In(3)}, {1, 2, 3, 5}}, {300, {In(4)}, {1, 2, 4, 3, 5}}}},
      // Plugging in what is plugged in, or a port ID the bench has, changes nothing.
      {"NothingToPlug",
       {"replug-after=100", "plug-after=100@2", "unplug-after=500@1"},
       {{400, {}, {1, 2}}, {600, {Out(1)}, {2}}}},
      // A replug before the unplug is spent on an adapter that is still there.
      {"ReplugBeforeUnplugFindsItThere",
       {"replug-after=100@2", "unplug-after=200@2"},
       {{1000, {Out(2)}, {1}}}},
  };
}

class SimBusSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(SimBusSchedule, ReportsEachChangeOnceInItsOrder) {
  const ScheduleCase& c = GetParam();
  VirtualClock clock{Start};
  const auto bench = MakeSimulatedBench(clock);
  ApplySimFaults(*bench, Faults(c.faults));
  for (const Poll& poll : c.polls) {
    SCOPED_TRACE("at +" + std::to_string(poll.after));
    clock.SleepUntil(Start + poll.after);
    const Events events = bench->PollBusEvents();
    EXPECT_EQ(events, poll.events) << Shown(events);
    EXPECT_EQ(bench->List(8), poll.listed);
  }
}

INSTANTIATE_TEST_SUITE_P(Bench, SimBusSchedule, ::testing::ValuesIn(Schedules()), ByName{});

TEST(SimBusEvents, TheSelectedAdapterLeavesUnderItsOpenPortAndOpensAnewWhenBack) {
  VirtualClock clock{Start};
  const auto bench = MakeSimulatedBench(clock);
  ApplySimFaults(*bench, Faults({"unplug-after=1000@1", "replug-after=2000@1"}));
  std::unique_ptr<OpenPort> port = bench->Open(1, 2400);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Unsent(), 0u);
  clock.SleepUntil(Start + 1000);
  EXPECT_EQ(port->Unsent(), std::nullopt) << "gone with its adapter";
  EXPECT_EQ(bench->PollBusEvents(), Events{Out(1)});
  clock.SleepUntil(Start + 2000);
  EXPECT_EQ(bench->PollBusEvents(), Events{In(1)});
  EXPECT_EQ(port->Unsent(), std::nullopt) << "an opening from before stays dead";
  port.reset();
  std::unique_ptr<OpenPort> again = bench->Open(1, 2400);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Unsent(), 0u);
}

TEST(SimBusEvents, PlugsNotOnTheScheduleAreReportedToo) {
  VirtualClock clock{Start};
  SimBench bench(clock);
  bench.AddAdapter(SimulatedAdapter(1));
  SimAdapterConfig other = SimulatedAdapter(2);
  other.chip = SimChip::Other;  // never listed, so never reported
  bench.AddAdapter(other);
  bench.FindAdapter(1)->UnplugOnWrite(1);
  bench.FindAdapter(2)->Unplug();
  EXPECT_EQ(bench.PollBusEvents(), Events{});

  const std::unique_ptr<OpenPort> port = bench.Open(1, 2400);
  ASSERT_NE(port, nullptr);
  const std::uint8_t byte = 0xF0;
  EXPECT_EQ(port->Write(&byte, 1), -2);
  clock.Sleep(10);
  bench.FindAdapter(1)->Replug();
  bench.FindAdapter(2)->Replug();
  EXPECT_EQ(bench.PollBusEvents(), (Events{Out(1), In(1)}));
  EXPECT_EQ(bench.PollBusEvents(), Events{});
}

TEST(SimBusEvents, FaultsAfterAPlugApplyToTheNewAdapterThoseBeforeDoNot) {
  VirtualClock clock{Start};
  const auto bench = MakeSimulatedBench(clock, 3);
  ApplySimFaults(*bench, Faults({"stuck-cell=4", "plug-after=100@9", "silent", "plug-after=100"}));
  ASSERT_EQ(bench->AdapterCount(), 5u);
  SimDevice* nine = bench->FindDevice(9);
  SimDevice* four = bench->FindDevice(4);
  ASSERT_NE(nine, nullptr);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(nine->Config().id, 0x1233 + 9);
  EXPECT_TRUE(nine->Faults().silent);
  EXPECT_FALSE(four->Faults().silent) << "plugged in by a fault after silent";
  EXPECT_TRUE(bench->FindDevice(3)->Faults().silent);
  EXPECT_EQ(bench->List(8), (Ids{1, 2, 3})) << "not yet plugged in";
  clock.Sleep(100);
  EXPECT_EQ(bench->PollBusEvents(), (Events{In(9), In(4)}));
  EXPECT_EQ(bench->List(8), (Ids{1, 2, 3, 9, 4})) << "in the order added";
}

// A clock whose pauses take the time they say (as real time does), without taking it here.
class PausingClock final : public Clock {
 public:
  Millis Now() const override { return now_; }
  void SleepUntil(Millis t) override { now_ = std::max(now_, t); }

 private:
  Millis now_ = Start;
};

struct AwaitCase {
  std::string name;
  std::vector<std::string> faults;
  Millis before;   // since the faults were applied, the clock moved before the wait
  Millis after;    // where the wait leaves the clock, since the faults were applied
  Millis outside;  // the time waited outside the bench
  Events events;   // what a poll after the wait reports
};
void PrintTo(const AwaitCase& c, std::ostream* os) { *os << c.name; }

constexpr Millis AwaitStep = 100;

std::vector<AwaitCase> AwaitCases() {
  return {
      // Nothing happens on the bench by itself: its clock stands still, the wait is outside.
      {"NothingSet", {}, 0, 0, AwaitStep, {}},
      {"NothingSetAnyMore", {"unplug-after=50@1"}, 60, 60, AwaitStep, {Out(1)}},
      // Straight to the next change, however far ahead, not in steps.
      {"FarAhead", {"unplug-after=600007@2"}, 0, 600'007, 0, {Out(2)}},
      {"WithinAStep", {"plug-after=30@5"}, 0, 30, 0, {In(5)}},
      {"TheEarliestOfSeveral",
       {"unplug-after=5000@2", "plug-after=1234@7", "replug-after=9000@2"}, 0, 1234, 0, {In(7)}},
      // What is due when the wait begins happens, and the wait goes on to what follows.
      {"OneDueOneAhead", {"unplug-after=50@1", "replug-after=400@1"}, 100, 400, 0,
       {Out(1), In(1)}},
  };
}

class SimBusAwait : public ::testing::TestWithParam<AwaitCase> {};

TEST_P(SimBusAwait, OnVirtualTimeGoesToTheNextChangeOrWaitsOutside) {
  const AwaitCase& c = GetParam();
  VirtualClock clock{Start};
  VirtualClock outside{0};
  const auto bench = MakeSimulatedBench(clock);
  bench->SetOutsideClock(outside);
  ApplySimFaults(*bench, Faults(c.faults));
  clock.Sleep(c.before);
  bench->AwaitBus(clock, AwaitStep);
  EXPECT_EQ(clock.Now() - Start, c.after);
  EXPECT_EQ(outside.Now(), c.outside);
  const Events events = bench->PollBusEvents();
  EXPECT_EQ(events, c.events) << Shown(events);
}

INSTANTIATE_TEST_SUITE_P(Bench, SimBusAwait, ::testing::ValuesIn(AwaitCases()), ByName{});

TEST(SimBusEvents, OnTimeThatPassesTheWaitIsAStepWhateverIsSet) {
  // The loop looks at the bus every step, as it does for real adapters.
  PausingClock clock;
  VirtualClock outside{0};
  const auto bench = MakeSimulatedBench(clock);
  bench->SetOutsideClock(outside);
  for (const std::vector<std::string>& faults :
       {std::vector<std::string>{}, std::vector<std::string>{"unplug-after=5000@1"}}) {
    ApplySimFaults(*bench, Faults(faults));
    const Millis before = clock.Now();
    bench->AwaitBus(clock, AwaitStep);
    EXPECT_EQ(clock.Now() - before, AwaitStep);
    EXPECT_EQ(outside.Now(), 0);
  }
}

TEST(SimBusEvents, TheSimulateSetUpHasTheAdaptersAsked) {
  VirtualClock clock;
  for (const std::uint32_t count : {1u, 2u, 5u, SimBenchMaxAdapters}) {
    const auto bench = MakeSimulatedBench(clock, count);
    const std::vector<std::uint32_t> listed = bench->List(OpenAdapterCapacity);
    ASSERT_EQ(listed.size(), count);
    for (std::uint32_t n = 1; n <= count; ++n) {
      EXPECT_EQ(listed[n - 1], n);
      ASSERT_NE(bench->FindDevice(n), nullptr);
      EXPECT_EQ(bench->FindDevice(n)->Config().id, 0x1233 + n);
    }
    EXPECT_EQ(bench->FreePortId(), count + 1);
  }
}

}  // namespace
}  // namespace tq58::simtest
