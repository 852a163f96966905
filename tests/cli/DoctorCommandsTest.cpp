// tq58ctl doctor: its lines and its exit status, on the simulated bench and on this machine's
// own USB bus (whatever it holds).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;

TEST(DoctorCommandsTest, OnTheSimulatedBench) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"doctor"}, ExitOk, {"ready: adapter 1 (simulated)", "ready: adapter 2 (simulated)"}},
      {{"--port", "2", "doctor"}, ExitOk, {"ready: adapter 2 (simulated)"}},
      {{"--port", "7", "doctor"},
       ExitFailed,
       {"no adapter with port ID 7 on the bench -- fix: the simulated adapters are port IDs 1 "
        "and 2"}},
      {{"--fault", "unplug-after=0", "doctor"},
       ExitFailed,
       {"no simulated adapter on the bench -- fix: start the bench without the fault that pulls "
        "them out"}},
  };
  for (const Case& c : cases) {
    const CtlRun run = Ctl(Simulated(c.args));
    SCOPED_TRACE(::testing::PrintToString(c.args) + "\n" + run.out + run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.OutLines(), c.lines);
    EXPECT_EQ(run.err, "");
  }
  // The fix names the adapters the bench has.
  const CtlRun three = Ctl({"--simulate=3", "--fast", "--port", "7", "doctor"});
  EXPECT_EQ(three.OutLines(),
            std::vector<std::string>{"no adapter with port ID 7 on the bench -- fix: the simulated "
                                     "adapters are port IDs 1, 2 and 3"});
}

// Whatever this machine has on its bus: every line is a finding with its fix or a ready
// adapter, and the status says whether there was one.
TEST(DoctorCommandsTest, OnThisMachinesBus) {
  const CtlRun run = Ctl({"doctor"});
  SCOPED_TRACE(run.out + run.err);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_FALSE(lines.empty());
  bool ready = false;
  for (const std::string& line : lines) {
    if (line.starts_with("ready: adapter ")) {
      ready = true;
      continue;
    }
    EXPECT_THAT(line, HasSubstr(" -- fix: "));
  }
  EXPECT_EQ(run.status, ready ? ExitOk : ExitFailed);

  // An adapter the bus does not have is named, and it is not ready.
  const CtlRun absent = Ctl({"--port", "1", "doctor"});
  EXPECT_EQ(absent.status, ExitFailed);
  EXPECT_THAT(absent.OutLines().back(),
              HasSubstr("no adapter with port ID 1 on the USB bus -- fix: "));
}

TEST(DoctorCommandsTest, IsListedInTheHelp) {
  const CtlRun run = Ctl({"--help"});
  EXPECT_THAT(run.out, HasSubstr("doctor"));
  EXPECT_THAT(Ctl({"doctor", "--help"}).out, HasSubstr("exit 0 when one is ready"));
}

}  // namespace
}  // namespace tq58
