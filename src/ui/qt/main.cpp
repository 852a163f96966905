// tq58-manager: the main window over the adapters on the USB bus, or with --simulate over
// two simulated adapters, each with a simulated TQ58 behind it. The preferences live in the
// platform's per-user settings, and every log line also goes to the log file.

#include <QApplication>
#include <exception>
#include <iostream>
#include <memory>

#include "app/App.h"
#include "app/LogFile.h"
#include "link/libftdi/LibFtdi.h"
#include "sim/SimFtd2xx.h"
#include "ui/qt/CommandLine.h"
#include "ui/qt/QtHost.h"
#include "ui/qt/QtPreferences.h"
#include "ui/qt/TForm1.h"
#include "ui/qt/WindowStyle.h"

// Read by LeakSanitizer in sanitized builds: the session bus library that Qt loads on a desktop
// keeps a buffer until exit. Only that library is named; our own leaks still fail the run.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace {

std::unique_ptr<tq58::Ftd2xx> MakeAdapters(bool simulate, tq58::Clock& clock) {
  if (simulate) return tq58::MakeSimulatedBench(clock);
  return std::make_unique<tq58::LibFtdi>(clock);
}

// Start-up and the event loop; whatever escapes them is shown in the standard error box.
int RunWindow(bool simulate) {
  tq58::SteadyClock clock;
  tq58::QtHost host;
  try {
    const std::unique_ptr<tq58::Ftd2xx> adapters = MakeAdapters(simulate, clock);
    tq58::LogFile log(tq58::LogFile::DefaultPath());
    tq58::App app(*adapters, host, clock);
    app.preferences = std::make_unique<tq58::QtPreferences>();
    app.form.Memo1.onLineAdded = [&log](const std::string& line) { log.Append(line); };
    tq58::TForm1 window(app);
    host.setWindow(&window);
    window.show();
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
  const tq58::CommandLine line = tq58::ParseCommandLine({argv + 1, argv + argc});
  switch (line.action) {
    case tq58::CommandLine::Action::Help:
      std::cout << tq58::HelpText();
      return 0;
    case tq58::CommandLine::Action::Version:
      std::cout << tq58::VersionText() << '\n';
      return 0;
    case tq58::CommandLine::Action::Unknown:
      std::cerr << "tq58-manager: unknown option " << line.unknown << "\n\n" << tq58::HelpText();
      return tq58::UsageExitCode;
    case tq58::CommandLine::Action::Run:
      break;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TQ58"));
  QApplication::setStyle(new tq58::WindowStyle);  // the application takes it over
  return RunWindow(line.simulate);
}
