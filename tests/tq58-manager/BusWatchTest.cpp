// The window follows the bus: adapters plugged in and pulled out on the simulated bench, seen by
// the window's bus timer (BusWatch) and Live's tick, on the virtual clock, in the window's
// English.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/Operations.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "support/ScriptedHost.h"
#include "state/BusWatch.h"
#include "state/MainWindow.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

std::string Plugged(int portId) {
  return "Adapter with port ID " + std::to_string(portId) + " plugged in";
}
std::string Unplugged(int portId) {
  return "Adapter with port ID " + std::to_string(portId) + " unplugged";
}

// The window as the program shows it: two simulated adapters (port IDs 1 and 2), the port
// search run, port 1 selected, the log cleared; its bus timer beside it.
struct Window {
  Window() {
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
    app.form.Memo1.Clear();
  }

  // The faults as --fault gives them, their times counted from now.
  void Apply(std::initializer_list<const char*> texts) {
    std::vector<SimFault> faults;
    for (const char* text : texts) {
      std::string error;
      const std::optional<SimFault> fault = ParseSimFault(text, error);
      ASSERT_TRUE(fault) << error;
      faults.push_back(*fault);
    }
    ApplySimFaults(*bench, faults);
  }
  // The bus timer's ticks until the clock has reached t.
  void TickUntil(Millis t) {
    while (clock.Now() < t) watch.Tick();
  }
  // The bus timer's ticks until the log has the line; when it came, or nothing by the limit.
  std::optional<Millis> TickUntilLogged(const std::string& line, Millis limit) {
    while (clock.Now() <= limit) {
      watch.Tick();
      const std::vector<std::string>& lines = Log();
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return clock.Now();
    }
    return std::nullopt;
  }
  // Live's tick, 500 ms after the last read-out ended, as the window's timer fires it.
  void LiveTick() {
    clock.Sleep(f.Timer1.interval());
    f.Timer1.onTimer();
  }
  const std::vector<std::string>& Log() const { return app.form.Memo1.lines(); }
  SimAdapter& Adapter(std::uint32_t portId) { return *bench->FindAdapter(portId); }

  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app{*bench, host, clock};
  MainForm& f = app.form;
  BusWatch watch{app};
};

// The program's own case: --simulate --fault plug-after=3000 --fault unplug-after=6000@1. No
// button is pressed: the new adapter shows after 3 s, the loss of port 1 at 6 s.
TEST(BusWatchTest, TheWindowShowsAnAdapterComingAndTheSelectedOneGoingWithoutAButton) {
  Window w;
  ASSERT_THAT(w.f.cbCom.items(), ElementsAre("1", "2"));
  ASSERT_EQ(w.f.cbCom.selectedText(), "1");
  const Millis start = w.clock.Now();
  w.Apply({"plug-after=3000", "unplug-after=6000@1"});

  const std::optional<Millis> arrived = w.TickUntilLogged(Plugged(3), start + 7000);
  ASSERT_TRUE(arrived);
  EXPECT_GE(*arrived, start + 3000);
  EXPECT_LT(*arrived, start + 3000 + BusTickMs);
  EXPECT_THAT(w.Log(), ElementsAre(Plugged(3)));
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("1", "2", "3"));
  EXPECT_EQ(w.f.cbCom.selectedText(), "1");
  EXPECT_NE(w.f.cbCom.colour(), Colour::Red);

  const std::optional<Millis> left = w.TickUntilLogged(Unplugged(1), start + 7000);
  ASSERT_TRUE(left);
  EXPECT_GE(*left, start + 6000);
  EXPECT_LT(*left, start + 6000 + BusTickMs);
  EXPECT_THAT(w.Log(), ElementsAre(Plugged(3), Unplugged(1)));
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("2", "3"));
  EXPECT_EQ(w.f.cbCom.itemIndex(), -1);
  EXPECT_EQ(w.f.cbCom.colour(), Colour::Red);
  EXPECT_EQ(w.app.device.SelectedPortId(), 1u);  // never changed by itself
  // Nothing more happens on the bus: the ticks add nothing.
  w.TickUntil(start + 9000);
  EXPECT_THAT(w.Log(), ElementsAre(Plugged(3), Unplugged(1)));
}

TEST(BusWatchTest, ADepartureIsLoggedAtOnceAndLeavesTheList) {
  struct Case {
    const char* name;
    std::uint32_t leaving;
    std::vector<std::string> listAfter;
    bool selected;
  };
  const Case cases[] = {
      {"the selected adapter", 1, {"2"}, true},
      {"another adapter", 2, {"1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.f.bbConnect.Click();  // the selected adapter (1) is open
    ASSERT_TRUE(w.app.device.PortOpen());
    ASSERT_EQ(w.f.cbCom.colour(), Colour::Lime);
    w.watch.Tick();  // the first tick after the connect: its time has passed meanwhile
    w.f.Memo1.Clear();

    w.Adapter(c.leaving).UnplugAt(w.clock.Now() + 400);
    w.watch.Tick();  // 250 ms on: still there
    EXPECT_THAT(w.Log(), IsEmpty());
    w.watch.Tick();  // 500 ms on: gone
    const std::string line = Unplugged(static_cast<int>(c.leaving));
    EXPECT_THAT(w.Log(), ElementsAre(line));
    EXPECT_EQ(w.f.cbCom.items(), c.listAfter);
    EXPECT_EQ(w.app.device.SelectedPortId(), 1u);
    if (c.selected) {
      EXPECT_EQ(w.f.cbCom.colour(), Colour::Red);
      EXPECT_EQ(w.f.cbCom.itemIndex(), -1);
      EXPECT_FALSE(w.app.device.PortOpen());  // the port leads nowhere: closed
      EXPECT_FALSE(w.Adapter(1).IsOpen());
    } else {
      EXPECT_EQ(w.f.cbCom.colour(), Colour::Lime);
      EXPECT_EQ(w.f.cbCom.selectedText(), "1");
      EXPECT_TRUE(w.app.device.PortOpen());
    }
    // The controls stay as they were: a departure is not a port search.
    EXPECT_TRUE(w.f.bbRead.enabled());
    EXPECT_TRUE(w.f.bbDisconnect.enabled());
    // Said once.
    w.watch.Tick();
    EXPECT_THAT(w.Log(), ElementsAre(line));
  }
}

// Live runs on the selected adapter; when that leaves, Live is released as by its button, its
// controls given back, and reads nothing more, whichever timer sees the departure first.
TEST(BusWatchTest, TheDepartureOfLivesAdapterReleasesLive) {
  struct Case {
    const char* name;
    std::function<void(Window&)> tick;
  };
  const Case cases[] = {
      {"the bus timer", [](Window& w) { w.watch.Tick(); }},
      {"Live's own tick", [](Window& w) { w.LiveTick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.f.bbConnect.Click();
    w.f.sbAbfrage.Toggle();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(w.f.Timer1.enabled());
      w.LiveTick();
    }
    ASSERT_TRUE(w.app.ReadOutOk);
    ASSERT_FALSE(w.f.bbConnect.enabled());
    w.f.Memo1.Clear();
    w.host.beeps.clear();

    w.Adapter(1).Unplug();
    const int writes = w.Adapter(1).Writes();
    c.tick(w);

    EXPECT_THAT(w.Log(), ElementsAre(Unplugged(1)));  // no failed read-out
    EXPECT_THAT(w.host.beeps, IsEmpty());
    EXPECT_EQ(w.Adapter(1).Writes(), writes);
    EXPECT_FALSE(w.f.sbAbfrage.down());
    EXPECT_FALSE(w.f.Timer1.enabled());
    EXPECT_EQ(w.f.cbCom.colour(), Colour::Red);
    // The controls the release gives back.
    for (Control* control : std::initializer_list<Control*>{
             &w.f.bbConnect, &w.f.bbDisconnect, &w.f.bbRead, &w.f.bbSend, &w.f.bbLoad,
             &w.f.bbSave, &w.f.gbDongle, &w.f.gbSetupWindows, &w.f.gbGlobal, &w.f.bInfo})
      EXPECT_TRUE(control->enabled()) << control->name();
  }
}

// Another adapter leaving shows in Live's tick, and Live reads on.
TEST(BusWatchTest, LiveReadsOnWhenAnotherAdapterLeaves) {
  Window w;
  w.f.bbConnect.Click();
  w.f.sbAbfrage.Toggle();
  w.f.Memo1.Clear();
  w.Adapter(2).Unplug();
  const int writes = w.Adapter(1).Writes();
  w.LiveTick();
  EXPECT_THAT(w.Log(), ElementsAre(Unplugged(2)));
  EXPECT_GT(w.Adapter(1).Writes(), writes);  // the tick's read-out
  EXPECT_TRUE(w.app.ReadOutOk);
  EXPECT_TRUE(w.f.sbAbfrage.down());
  EXPECT_TRUE(w.f.Timer1.enabled());
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("1"));
  EXPECT_EQ(w.f.cbCom.colour(), Colour::Lime);
}

// An operation is never interrupted: the bus timer fires during its event rounds (as the
// window's event loop runs it there) and does nothing at all; what happened meanwhile is shown
// by the first tick after it, below the operation's lines.
TEST(BusWatchTest, AnOperationInProgressIsNotInterruptedAndTheEventFollowsIt) {
  struct Case {
    const char* name;
    const char* fault;  // 100 ms on, within the operation
    std::function<void(MainForm&)> press;
    bool succeeds;
    std::string event;
    std::vector<std::string> listAfter;
  };
  const Case cases[] = {
      {"another adapter leaves during the connect", "unplug-after=100@2",
       [](MainForm& f) { f.bbConnect.Click(); }, true, Unplugged(2), {"1"}},
      {"an adapter arrives during the connect", "plug-after=100",
       [](MainForm& f) { f.bbConnect.Click(); }, true, Plugged(3), {"1", "2", "3"}},
      {"the selected adapter leaves during the read-out", "unplug-after=100@1",
       [](MainForm& f) {
         f.bbRead.setEnabled(true);
         f.bbRead.Click();
       },
       false, Unplugged(1), {"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.Apply({c.fault});
    int quiet = 0;
    std::vector<std::vector<std::string>> listsMeanwhile;
    w.host.onProcessMessages = [&] {
      const Millis before = w.clock.Now();
      const std::size_t lines = w.Log().size();
      w.watch.Tick();
      if (w.clock.Now() == before && w.Log().size() == lines) ++quiet;
      listsMeanwhile.push_back(w.f.cbCom.items());
    };
    c.press(w.f);
    w.host.onProcessMessages = nullptr;
    ASSERT_GT(w.host.processed, 0);
    EXPECT_EQ(quiet, w.host.processed);
    for (const std::vector<std::string>& list : listsMeanwhile)
      EXPECT_THAT(list, ElementsAre("1", "2"));
    EXPECT_EQ(w.app.ReadOutOk, c.succeeds);
    const std::vector<std::string> during = w.Log();
    ASSERT_FALSE(during.empty());
    EXPECT_THAT(during, Not(Contains(HasSubstr("Adapter with port ID"))));

    w.watch.Tick();  // the first tick after it
    std::vector<std::string> expected = during;
    expected.push_back(c.event);
    EXPECT_EQ(w.Log(), expected);
    EXPECT_EQ(w.f.cbCom.items(), c.listAfter);
  }
}

// The selected adapter comes back: the port box turns back from red and shows it again, and
// the next operation opens it anew (the device, powered off meanwhile, has restarted into its
// operating mode: a connect finds it).
TEST(BusWatchTest, WhenTheSelectedAdapterComesBackTheNextOperationOpensIt) {
  Window w;
  w.f.bbConnect.Click();
  ASSERT_EQ(w.f.cbCom.colour(), Colour::Lime);
  const Millis start = w.clock.Now();
  w.Apply({"unplug-after=1000@1", "replug-after=2000@1"});
  w.f.Memo1.Clear();

  w.TickUntil(start + 1000);
  EXPECT_THAT(w.Log(), ElementsAre(Unplugged(1)));
  EXPECT_EQ(w.f.cbCom.colour(), Colour::Red);
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("2"));
  EXPECT_FALSE(w.Adapter(1).IsOpen());

  w.TickUntil(start + 2000);
  EXPECT_THAT(w.Log(), ElementsAre(Unplugged(1), Plugged(1)));
  EXPECT_NE(w.f.cbCom.colour(), Colour::Red);
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("2", "1"));
  EXPECT_EQ(w.f.cbCom.selectedText(), "1");
  EXPECT_EQ(w.app.device.SelectedPortId(), 1u);
  EXPECT_FALSE(w.app.device.PortOpen());  // opened by the next operation, not by the event

  w.f.Memo1.Clear();
  w.f.bbConnect.Click();
  EXPECT_THAT(w.Log(), Contains(StartsWith("Connected with device. ID: " +
                                           std::to_string(w.bench->FindDevice(1)->Id()))));
  EXPECT_EQ(w.f.cbCom.colour(), Colour::Lime);
  EXPECT_TRUE(w.Adapter(1).IsOpen());
  EXPECT_TRUE(w.app.ReadOutOk);
}

// An adapter coming back takes its place at the end of the list, once; the selection stays.
TEST(BusWatchTest, AnArrivalJoinsTheListOnceAndLeavesTheSelectionAlone) {
  Window w;
  w.Adapter(2).Unplug();
  w.watch.Tick();
  w.Adapter(2).Replug();
  w.watch.Tick();
  EXPECT_THAT(w.Log(), ElementsAre(Unplugged(2), Plugged(2)));
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("1", "2"));
  EXPECT_EQ(w.f.cbCom.selectedText(), "1");

  // Found by a port search before the bus timer saw it: said, and listed once.
  w.Adapter(2).Unplug();
  w.watch.Tick();
  w.Adapter(2).Replug();
  w.f.bbSearchCom.Click();
  w.f.Memo1.Clear();
  w.watch.Tick();
  EXPECT_THAT(w.Log(), ElementsAre(Plugged(2)));
  EXPECT_THAT(w.f.cbCom.items(), ElementsAre("1", "2"));
}

}  // namespace
}  // namespace tq58::test
