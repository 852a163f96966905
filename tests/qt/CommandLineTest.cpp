#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

// The picture: whole at the window's full size, or fitted to the screen as a window is.
TEST(CommandLineTest, TheScreenshotWholeOrFittedToTheScreen) {
  const struct ShotCase {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string screenshot;
    bool fitScreen;
  } cases[] = {
      {{"--simulate"}, CommandLine::Action::Run, "", false},
      {{"--simulate", "--screenshot", "a.png"}, CommandLine::Action::Run, "a.png", false},
      {{"--screenshot=a.png", "--fit-screen", "--simulate"}, CommandLine::Action::Run, "a.png", true},
      {{"--fit-screen", "--screenshot", "b.png"}, CommandLine::Action::Run, "b.png", true},
      {{"--simulate", "--fit-screen"}, CommandLine::Action::Unknown, "", false},  // no picture
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.action, c.action) << line.error;
    if (line.action != CommandLine::Action::Run) {
      EXPECT_NE(line.error.find("--screenshot"), std::string::npos) << line.error;
      continue;
    }
    EXPECT_EQ(line.screenshot, c.screenshot);
    EXPECT_EQ(line.fitScreen, c.fitScreen);
  }
}

TEST(CommandLineTest, VersionAndHelpTexts) {
  EXPECT_EQ(VersionText(), "TQ58-Manager 1.32");
  for (const char* option :
       {"--simulate", "--fast", "--fault", "--screenshot", "--fit-screen", "--help", "--version"})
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

// The built program's picture on the offscreen platform with one netbook screen of 1024x600
// (the tests' own screens are left aside): whole by default, with --fit-screen as a
// technician at that screen sees the window.
TEST(ScreenshotTest, OnASmallScreenWholeOrFittedToIt) {
#ifdef Q_OS_WIN
  // The platform's options are separated by colons: a file named without its drive.
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/tq58_shot-XXXXXX"));
  const QString screens = folder.filePath(QStringLiteral("netbook.json")).mid(2);
#else
  QTemporaryDir folder;
  const QString screens = folder.filePath(QStringLiteral("netbook.json"));
#endif
  ASSERT_TRUE(folder.isValid());
  QFile file(folder.filePath(QStringLiteral("netbook.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"screens": [{"name": "netbook", "x": 0, "y": 0, "width": 1024, "height": 600,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  const auto shoot = [&](const QString& name, const QStringList& more) {
    const QString picture = folder.filePath(name);
    const ManagerRun run = RunManagerWithoutDisplay(
        QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + screens,
                    QStringLiteral("--simulate"), QStringLiteral("--fast"),
                    QStringLiteral("--screenshot"), picture} +
        more);
    EXPECT_EQ(run.status, 0) << run.err;
    return QImage(picture);
  };
  const QImage whole = shoot(QStringLiteral("whole.png"), {});
  const QImage fitted = shoot(QStringLiteral("fitted.png"), {QStringLiteral("--fit-screen")});
  ASSERT_FALSE(whole.isNull());
  ASSERT_FALSE(fitted.isNull());
  const QSize room(1024, 600);
  // By default the whole window, taller than the screen.
  EXPECT_GT(whole.height(), room.height());
  // Fitted: within the screen, lower than the window, and wider than it by the vertical scroll
  // bar its content scrolls with.
  EXPECT_LE(fitted.width(), room.width());
  EXPECT_LE(fitted.height(), room.height());
  EXPECT_LT(fitted.height(), whole.height());
  EXPECT_GT(fitted.width(), whole.width());
  // The top of the window is the same in both, up to where the scroll bar begins.
  const QRect top(0, 0, whole.width() - 1, room.height() / 2);
  EXPECT_EQ(fitted.copy(top), whole.copy(top));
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
