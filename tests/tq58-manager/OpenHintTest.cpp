// The window's log explains an adapter that does not open, with the adapter library's hint.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DeviceInternals.h"
#include "state/Calibration.h"
#include "state/App.h"
#include "state/Operations.h"
#include "support/FakeAdapters.h"
#include "support/ScriptedHost.h"

namespace tq58::test {
namespace {

// An adapter library that can say why its open failed, as LibFtdi does.
class ExplainingAdapters : public FakeAdapters {
 public:
  using FakeAdapters::FakeAdapters;
  std::string hint;
  std::string LastOpenHint() const override { return hint; }
};

const std::string Hint =
    "adapter 1 (FT232R, USB 1-3): the user may not open it, and the udev rule "
    "60-tq58-ftdi.rules is not installed -- fix: sudo install ...";

class OpenHintTest : public ::testing::Test {
 protected:
  OpenHintTest() {
    FakeAdapterEntry refusing;
    refusing.openFails = true;
    ftd.adapters = {refusing};
    ftd.hint = Hint;
  }
  const std::vector<std::string>& Log() const { return app.form.Memo1.lines(); }

  VirtualClock clock;
  ExplainingAdapters ftd{clock};
  ScriptedHost host;
  App app{ftd, host, clock};
};

TEST_F(OpenHintTest, AFailedOpenLogsTheHintOnceInARow) {
  EXPECT_FALSE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
  EXPECT_EQ(Log(), std::vector<std::string>{Hint});

  EXPECT_FALSE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_EQ(Log(), std::vector<std::string>{Hint});

  app.Log("Verbindungsaufbau");
  EXPECT_FALSE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_EQ(Log(), (std::vector<std::string>{Hint, "Verbindungsaufbau", Hint}));
}

TEST_F(OpenHintTest, WithoutAHintOrWithTheAdapterOpenNothingIsLogged) {
  ftd.hint.clear();
  EXPECT_FALSE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
  EXPECT_TRUE(Log().empty());

  ftd.hint = Hint;
  ftd.adapters[0].openFails = false;
  EXPECT_TRUE(Internal(app.device).EnsureAdapterOpen());
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Lime);
  EXPECT_TRUE(Log().empty());
}

TEST_F(OpenHintTest, TheOperationsShowItWithoutRepeatingIt) {
  const Outcome connected = ConnectDevice(app);
  EXPECT_TRUE(connected.failed());
  EXPECT_EQ(Log(), std::vector<std::string>{Hint});

  // The adjustment opens in each step and again in the step's read-out; between the steps the
  // read-out's failure lines stand.
  app.form.Memo1.Clear();
  RunAutoAdjustment(app, 30, 1000);
  const std::vector<std::string>& log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), Hint);
  for (std::size_t i = 1; i < log.size(); ++i)
    EXPECT_FALSE(log[i] == Hint && log[i - 1] == Hint) << i;
}

}  // namespace
}  // namespace tq58::test
