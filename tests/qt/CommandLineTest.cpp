#include <gtest/gtest.h>

#include "ui/qt/CommandLine.h"

namespace tq58 {
namespace {

struct Case {
  std::vector<std::string> args;
  CommandLine::Action action;
  bool simulate;
  std::string unknown;
};

TEST(CommandLineTest, OptionsAndTheirPrecedence) {
  using A = CommandLine::Action;
  const Case cases[] = {
      {{}, A::Run, false, ""},
      {{"--simulate"}, A::Run, true, ""},
      {{"--help"}, A::Help, false, ""},
      {{"--version"}, A::Version, false, ""},
      {{"--version", "--help"}, A::Help, false, ""},
      {{"--simulate", "--version"}, A::Version, true, ""},
      {{"--simulate", "-x", "--bogus"}, A::Unknown, true, "-x"},
      {{"--help", "simulate"}, A::Unknown, false, "simulate"},
      {{"--Simulate"}, A::Unknown, false, "--Simulate"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.simulate, c.simulate) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.unknown, c.unknown) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLineTest, VersionAndHelpTexts) {
  EXPECT_EQ(VersionText(), "TQ58-Manager 1.32");
  for (const char* option : {"--simulate", "--help", "--version"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace tq58
