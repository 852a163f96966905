// The link's adapter through the narrow port: how a port closes, and how the window learns
// whether one is open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "device/DeviceInternals.h"
#include "state/App.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

std::string CloseAt(Millis t) {
  return "Close@" + std::to_string(t);
}

// A port drains its transmit queue within a bound, pauses, then closes (DrainBeforeClose).
class PortCloseTest : public ::testing::Test {
 protected:
  PortCloseTest() { ftd.adapters = {FakeAdapterEntry{}}; }
  // An open adapter whose close is about to be watched.
  void Open() {
    ASSERT_TRUE(link.EnsureOpen());
    ftd.calls.clear();
  }

  VirtualClock clock;
  FakeAdapters ftd{clock};
  Link link{ftd, clock};
};

TEST_F(PortCloseTest, CloseWaitsForTheTransmitQueueThenPauses) {
  Open();
  ftd.txBusyPolls = 2;
  clock.SleepUntil(1000);
  link.Close();
  // Two looks find bytes waiting, the third an empty queue; 150 ms after it the close.
  const Millis drained = 1000 + 2 * CloseDrainPollMs;
  EXPECT_THAT(ftd.calls,
              ElementsAre("GetStatus", "GetStatus", "GetStatus", CloseAt(drained + 150)));
  EXPECT_FALSE(link.IsOpen());

  Open();
  ftd.txBusyPolls = 100;
  ftd.statusFails = true;  // unplugged: stop waiting at once
  link.Close();
  EXPECT_THAT(ftd.calls, ElementsAre("GetStatus", CloseAt(drained + 300)));
}

TEST_F(PortCloseTest, CloseWaitsForTheTransmitQueueOnlyUpToTheBound) {
  constexpr int looksInBound = static_cast<int>(CloseDrainLimitMs / CloseDrainPollMs);
  struct Case {
    const char* name;
    int busyLooks;
    Millis drainedAfter;
  };
  for (const Case& c : {Case{"drains at the last look before the bound", looksInBound - 1,
                             CloseDrainLimitMs - CloseDrainPollMs},
                        Case{"never drains", std::numeric_limits<int>::max(), CloseDrainLimitMs}}) {
    Open();
    ftd.txBusyPolls = c.busyLooks;
    const Millis start = clock.Now();
    // Far beyond the bound the adapter goes away, so a close without a bound ends wrongly
    // instead of never.
    ftd.statusFailsFrom = start + 10 * CloseDrainLimitMs;
    link.Close();
    EXPECT_EQ(ftd.calls.back(), CloseAt(start + c.drainedAfter + CloseSettlePauseMs)) << c.name;
    ftd.statusFailsFrom = -1;
  }
}

TEST_F(PortCloseTest, ALinkThatGoesClosesItsAdapter) {
  {
    Link going{ftd, clock};
    ASSERT_TRUE(going.EnsureOpen());
    ftd.calls.clear();
  }
  EXPECT_THAT(ftd.calls, ElementsAre("GetStatus", CloseAt(CloseSettlePauseMs)));
}

class EnsureAdapterOpenTest : public AppFixture {};

TEST_F(EnsureAdapterOpenTest, ReportsTheOutcomeAndItsCallerColoursThePortBox) {
  app.device.SelectPort(1);
  EXPECT_TRUE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_TRUE(app.device.PortOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Lime);

  // An open adapter: no call, no recolouring.
  app.form.cbCom.setColour(Colour::Default);
  ftd.calls.clear();
  app.device.SelectPort(99);
  EXPECT_TRUE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_TRUE(ftd.calls.empty());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Default);

  app.device.ClosePort();
  EXPECT_FALSE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_FALSE(app.device.PortOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);

  // The link alone reports the same without any window.
  Link link(ftd, clock);
  link.SelectPort(99);
  EXPECT_FALSE(link.EnsureOpen());
  link.SelectPort(1);
  EXPECT_TRUE(link.EnsureOpen());
  EXPECT_TRUE(link.IsOpen());
}

}  // namespace
}  // namespace tq58::test
