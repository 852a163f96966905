// tq58-manager: the main window over the adapters on the USB bus, or with --simulate over
// two simulated adapters, each with a simulated TQ58 behind it. The session assembles the
// parts; this file only adds the window.

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "storage/LogFile.h"
#include "session/Platform.h"
#include "state/WindowSession.h"
#include "storage/Backups.h"
#include "qt/CommandLine.h"
#include "qt/Display.h"
#include "qt/QtHost.h"
#include "qt/StartupProbe.h"
#include "qt/TForm1.h"
#include "qt/WindowStyle.h"

// Read by LeakSanitizer in sanitized builds: the session bus library that Qt loads on a desktop
// keeps a buffer until exit. Only that library is named; our own leaks still fail the run.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace {

// Start-up and the event loop; whatever escapes them is shown in the standard error box.
int RunWindow(const tq58::CommandLine& line) {
  tq58::QtHost host;
  try {
    tq58::SessionOptions options = line.session;
    options.logFile = tq58::LogFile::DefaultPath();
    options.backupDir = tq58::DefaultBackupDirectory(options.simulate);
    tq58::WindowSession session(options, host);
    // A picture shows the whole window unless it is to show it fitted to the screen.
    tq58::TForm1 window(session.app(), line.screenshot.empty() || line.fitScreen);
    host.setWindow(&window);
    tq58::WatchFirstExpose(window);
    window.show();
    if (!line.screenshot.empty()) {
      // Once the window is up: connected, as a technician sees it, then pictured.
      QTimer::singleShot(0, &window, [&] {
        session.app().form.bbConnect.Click();
        const bool saved = window.grab().save(QString::fromStdString(line.screenshot), "PNG");
        QApplication::exit(saved ? 0 : 1);
      });
    }
    return QApplication::exec();
  } catch (const std::exception& e) {
    host.ShowError(e.what());
  } catch (...) {
    host.ShowError("Unknown error");
  }
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const tq58::CommandLine line = tq58::ParseCommandLine(tq58::ProgramArguments(argc, argv));
  switch (line.action) {
    case tq58::CommandLine::Action::Help:
      std::cout << tq58::HelpText();
      return 0;
    case tq58::CommandLine::Action::Version:
      std::cout << tq58::VersionText() << '\n';
      return 0;
    case tq58::CommandLine::Action::FaultHelp:
      std::cout << tq58::SimFaultHelp();
      return 0;
    case tq58::CommandLine::Action::Unknown:
      std::cerr << "tq58-manager: " << line.error << "\n\n" << tq58::HelpText();
      return tq58::UsageExitCode;
    case tq58::CommandLine::Action::Run:
      break;
  }
  // Without a display Qt would abort the program; say what is missing instead.
  if (!tq58::DisplayAvailable([&line](const char* name) -> const char* {
        if (!line.platform.empty() && std::string_view(name) == "QT_QPA_PLATFORM")
          return line.platform.c_str();  // -platform goes before the variable
        return std::getenv(name);
      })) {
    tq58::Catalogue catalogue;
    catalogue.UseLanguage("en");
    std::cerr << tq58::NoDisplayText(catalogue) << '\n';
    return tq58::NoDisplayExitCode;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TQ58"));
  QApplication::setStyle(new tq58::WindowStyle);  // the application takes it over
  // The installed icon, else the one built in.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("tq58-manager"), QIcon(QStringLiteral(":/tq58-manager.png"))));
  return RunWindow(line);
}
