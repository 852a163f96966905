#include <gtest/gtest.h>

#include "ui/qt/CommandLine.h"

namespace tq58 {
namespace {

struct Case {
  std::vector<std::string> args;
  CommandLine::Action action;
  bool simulate;
  std::size_t faults;
};

TEST(CommandLineTest, OptionsAndTheirPrecedence) {
  using A = CommandLine::Action;
  const Case cases[] = {
      {{}, A::Run, false, 0},
      {{"--simulate"}, A::Run, true, 0},
      {{"--simulate", "--fast", "--fault", "silent", "--fault=stuck-cell=7"}, A::Run, true, 2},
      {{"--help"}, A::Help, false, 0},
      {{"--version"}, A::Version, false, 0},
      {{"--fault", "help"}, A::FaultHelp, false, 0},
      {{"--simulate", "-x", "--bogus"}, A::Unknown, false, 0},
      {{"simulate"}, A::Unknown, false, 0},
      {{"--Simulate"}, A::Unknown, false, 0},
      {{"--fast"}, A::Unknown, false, 0},                          // without --simulate
      {{"--fault", "silent"}, A::Unknown, false, 0},               // without --simulate
      {{"--simulate", "--fault", "smoke"}, A::Unknown, true, 0},   // no such fault
      {{"--simulate", "--fault"}, A::Unknown, false, 0},           // no fault named
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.args);
    if (line.action == A::Run) {
      EXPECT_EQ(line.session.simulate, c.simulate) << ::testing::PrintToString(c.args);
      EXPECT_EQ(line.session.faults.size(), c.faults) << ::testing::PrintToString(c.args);
    }
    if (line.action == A::Unknown) {
      EXPECT_FALSE(line.error.empty());
    }
  }
}

TEST(CommandLineTest, VersionAndHelpTexts) {
  EXPECT_EQ(VersionText(), "TQ58-Manager 1.32");
  for (const char* option : {"--simulate", "--fast", "--fault", "--help", "--version"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace tq58
