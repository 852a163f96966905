#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <sstream>

#include "tq58ctl/Ctl.h"
#include "qt/CommandLine.h"
#include "qt/Display.h"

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

// Qt's own options are the application's: the window's parser passes over them, with or
// without their value joined by '=', and keeps the platform for the display check.
TEST(CommandLineTest, QtsOwnOptionsPassToTheApplication) {
  const struct QtCase {
    std::vector<std::string> args;
    std::string platform;
  } cases[] = {
      {{"-platform", "offscreen", "--simulate", "--fast"}, "offscreen"},
      {{"--simulate", "-platform=windows:darkmode=1", "-style", "windowsvista"}, "windows:darkmode=1"},
      {{"-reverse", "--simulate", "-qwindowtitle", "--fast"}, ""},  // a value like an option
  };
  for (const QtCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.action, CommandLine::Action::Run) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(line.session.simulate);
    EXPECT_EQ(line.platform, c.platform);
  }
  EXPECT_FALSE(ParseCommandLine({"-platform", "offscreen"}).session.fast);
  // Without its value, the option is refused as any unknown one.
  const CommandLine bare = ParseCommandLine({"--simulate", "-platform"});
  EXPECT_EQ(bare.action, CommandLine::Action::Unknown);
  EXPECT_FALSE(bare.error.empty());
}

TEST(CommandLineTest, VersionAndHelpTexts) {
  EXPECT_EQ(VersionText(), "TQ58-Manager 1.32");
  for (const char* option : {"--simulate", "--fast", "--fault", "--help", "--version"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

TEST(DisplayTest, APlatformForTheWindow) {
  using Environment = std::map<std::string, std::string>;
  const struct EnvironmentCase {
    Environment environment;
    bool available;
  } cases[] = {
      {{}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
      {{{"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{{"QT_QPA_PLATFORM", "minimal"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen:size=1024x600"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, false},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, false},
      {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}}, true},
      {{{"QT_QPA_PLATFORM", ""}}, false},
  };
  for (const EnvironmentCase& c : cases) {
    const bool available = DisplayAvailable([&](const char* name) -> const char* {
      const auto at = c.environment.find(name);
      return at == c.environment.end() ? nullptr : at->second.c_str();
    });
    EXPECT_EQ(available, c.available) << ::testing::PrintToString(c.environment);
  }
}

// The built program with no display to be had.
struct ManagerRun {
  int status;
  std::string out, err;
};
ManagerRun RunManagerWithoutDisplay(const QStringList& args) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TQ58_MANAGER), args);
  program.closeWriteChannel();
  program.waitForFinished(-1);
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          program.readAllStandardOutput().toStdString(),
          program.readAllStandardError().toStdString()};
}

TEST(DisplayTest, WithoutADisplayTheProgramSaysSoAndHowToRunIt) {
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--simulate")}}) {
    const ManagerRun run = RunManagerWithoutDisplay(args);
    EXPECT_EQ(run.status, NoDisplayExitCode) << run.err;
    EXPECT_EQ(run.err.rfind("tq58-manager: no display found", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
  }
  // A platform that needs no display, named on the command line as Qt takes it.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picture = folder.filePath(QStringLiteral("window.png"));
  const ManagerRun offscreen = RunManagerWithoutDisplay(
      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--simulate"),
       QStringLiteral("--fast"), QStringLiteral("--screenshot"), picture});
  EXPECT_EQ(offscreen.status, 0) << offscreen.err;
  EXPECT_TRUE(QFileInfo(picture).size() > 0) << offscreen.err;
  // What needs no window still works.
  const ManagerRun help = RunManagerWithoutDisplay({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--simulate"), std::string::npos);
  const ManagerRun version = RunManagerWithoutDisplay({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, VersionText() + "\n");
}

// tq58ctl run in-process on args: its exit status, output and error stream.
struct CtlRun {
  int status;
  std::string out, err;
};
CtlRun RunTq58ctl(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  const int status = RunCtl(args, env);
  return {status, out.str(), err.str()};
}

// The backend's options are one parser below both programs: what one refuses, the other
// refuses with the same words and the same exit status; both list the faults alike.
TEST(CommandLineTest, TheBackendOptionsAsTq58ctlTakesThem) {
  const std::vector<std::string> refused[] = {
      {"--fast"},
      {"--fault", "silent"},
      {"--fast", "--fault", "smoke"},
      {"--simulate", "--fault", "smoke"},
      {"--simulate", "--fault", "silent", "--fault", "cut-replies=0:-1"},
      {"--simulate", "--fault", "unplug-after=99999999999"},
      {"--simulate", "--fast", "--fault", "stuck-cell"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CommandLine line = ParseCommandLine(args);
    ASSERT_EQ(line.action, CommandLine::Action::Unknown);
    std::vector<std::string> withCommand = args;
    withCommand.push_back("version");
    const CtlRun ctl = RunTq58ctl(withCommand);
    EXPECT_EQ(ctl.status, UsageExitCode);
    EXPECT_EQ(ctl.err, "tq58ctl: " + line.error + "\n");
    EXPECT_EQ(ctl.out, "");
  }
  const std::vector<std::string> faultHelp[] = {{"--fault", "help"},
                                                {"--fast", "--fault=help", "--fault", "smoke"}};
  for (const auto& args : faultHelp) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(ParseCommandLine(args).action, CommandLine::Action::FaultHelp);
    const CtlRun ctl = RunTq58ctl(args);
    EXPECT_EQ(ctl.status, 0);
    EXPECT_EQ(ctl.out, SimFaultHelp());
    EXPECT_EQ(ctl.err, "");
  }
}

}  // namespace
}  // namespace tq58
