// The backend's options (--simulate, --fast, --fault) as both programs parse them: what a
// command line turns into, in which order refusals come, and that a refusal names its reason.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "session/BackendOptions.h"
#include "adapters/sim/SimFaultOptions.h"

namespace tq58 {
namespace {

using Status = BackendChoice::Status;

// Parses args (without a program name) on an App that has only the backend's options.
BackendChoice Choose(const std::vector<std::string>& args) {
  CLI::App cli{"test", "test"};
  const BackendOptions backend(cli, "the simulated bench");
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  cli.parse(reversed);
  return backend.Choose();
}

// The faults as ParseSimFault reads them, in order.
std::vector<SimFault> Faults(const std::vector<std::string>& texts) {
  std::vector<SimFault> faults;
  for (const std::string& text : texts) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    EXPECT_TRUE(fault.has_value()) << text << ": " << error;
    if (fault) faults.push_back(*fault);
  }
  return faults;
}

TEST(BackendOptionsTest, WhatACommandLineChooses) {
  struct Case {
    std::vector<std::string> args;
    bool simulate;
    bool fast;
    std::vector<std::string> faults;  // as ParseSimFault reads them
    std::uint32_t adapters = 2;
  };
  const Case cases[] = {
      {{}, false, false, {}},
      {{"--simulate"}, true, false, {}},
      {{"--simulate", "--fast"}, true, true, {}},
      {{"--fast", "--simulate"}, true, true, {}},
      {{"--simulate", "--fault", "silent"}, true, false, {"silent"}},
      // Every --fault counts, in the order given, with either spelling.
      {{"--simulate", "--fault=stuck-cell=7:0x20@2", "--fast", "--fault", "cut-replies=3"},
       true,
       true,
       {"stuck-cell=7:0x20@2", "cut-replies=3"}},
      // --simulate=N: N adapters; the last --simulate counts.
      {{"--simulate=1"}, true, false, {}, 1},
      {{"--simulate=5", "--fast", "--fault", "plug-after=100"}, true, true, {"plug-after=100"}, 5},
      {{"--simulate=16"}, true, false, {}, 16},
      {{"--simulate=7", "--simulate"}, true, false, {}, 2},
      {{"--simulate="}, true, false, {}, 2},
      {{"--simulate", "--simulate=3"}, true, false, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const BackendChoice choice = Choose(c.args);
    EXPECT_EQ(choice.status, Status::Ok);
    EXPECT_EQ(choice.error, "");
    EXPECT_EQ(choice.session.simulate, c.simulate);
    EXPECT_EQ(choice.session.fast, c.fast);
    EXPECT_EQ(choice.session.faults, Faults(c.faults));
    EXPECT_EQ(choice.session.simulatedAdapters, c.adapters);
  }
}

TEST(BackendOptionsTest, TheNumberOfSimulatedAdaptersIsChecked) {
  for (const std::string n : {"0", "17", "-1", "x", "2.5", "0x3", "99999999999"}) {
    SCOPED_TRACE(n);
    CLI::App cli{"test", "test"};
    const BackendOptions backend(cli, "the simulated bench");
    std::vector<std::string> args{"--simulate=" + n};
    try {
      cli.parse(args);
      ADD_FAILURE() << "accepted";
    } catch (const CLI::ParseError& e) {
      EXPECT_EQ(std::string(e.what()),
                "--simulate: the number of simulated adapters is 1..16, not \"" + n + "\"");
      EXPECT_NE(cli.exit(e), 0) << "a usage error";
    }
  }
}

TEST(BackendOptionsTest, RefusalsAndTheirOrder) {
  const std::string needsSimulate = "--fast and --fault need --simulate";
  std::string unknownFault;
  ASSERT_FALSE(ParseSimFault("smoke", unknownFault));
  std::string outOfRange;
  ASSERT_FALSE(ParseSimFault("unplug-after=99999999999", outOfRange));
  struct Case {
    std::vector<std::string> args;
    Status status;
    std::string error;
  };
  const Case cases[] = {
      {{"--fast"}, Status::NeedsSimulate, needsSimulate},
      {{"--fault", "silent"}, Status::NeedsSimulate, needsSimulate},
      // Without --simulate a fault is not even read.
      {{"--fast", "--fault", "smoke"}, Status::NeedsSimulate, needsSimulate},
      {{"--simulate", "--fault", "smoke"}, Status::BadFault, unknownFault},
      // The first fault not understood is the one named, after good ones.
      {{"--simulate", "--fault", "silent", "--fault", "unplug-after=99999999999", "--fault",
        "smoke"},
       Status::BadFault,
       outOfRange},
      // The list of faults wins over everything else that is wrong.
      {{"--fault", "help"}, Status::FaultHelp, ""},
      {{"--fast", "--fault", "smoke", "--fault=help"}, Status::FaultHelp, ""},
      {{"--simulate", "--fault", "silent", "--fault", "help"}, Status::FaultHelp, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const BackendChoice choice = Choose(c.args);
    EXPECT_EQ(choice.status, c.status);
    EXPECT_EQ(choice.error, c.error);
    // A refused command line chooses no simulated devices with half their faults.
    EXPECT_THAT(choice.session.faults, ::testing::IsEmpty());
  }
}

TEST(BackendOptionsTest, TheOptionsOnTheApp) {
  CLI::App cli{"test", "test"};
  const BackendOptions backend(cli, "in the program's own words");
  const std::string help = cli.help();
  EXPECT_THAT(help, ::testing::HasSubstr("in the program's own words; --simulate=N: N adapters "
                                         "(1..16), port IDs 1..N"));
  EXPECT_THAT(help, ::testing::HasSubstr("with --simulate: the simulated line and every pause "
                                         "cost no time"));
  EXPECT_THAT(help, ::testing::HasSubstr("--fault help lists them"));
  // In the order both programs list them.
  const std::size_t simulate = help.find("--simulate"), fast = help.find("--fast"),
                    fault = help.find("--fault F");
  ASSERT_NE(fault, std::string::npos);
  EXPECT_LT(simulate, fast);
  EXPECT_LT(fast, fault);
  // --fault takes a value, the two switches do not.
  std::vector<std::string> noValue{"--fault"};
  EXPECT_THROW(cli.parse(noValue), CLI::ParseError);
  CLI::App other{"test", "test"};
  const BackendOptions flags(other, "x");
  std::vector<std::string> flagWithValue{"--simulate=maybe"};
  EXPECT_THROW(other.parse(flagWithValue), CLI::ParseError);
}

}  // namespace
}  // namespace tq58
