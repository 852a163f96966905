#include "session/Session.h"

#include "link/libftdi/LibFtdi.h"
#include "storage/qt/QtPreferences.h"

namespace tq58 {

namespace {

std::unique_ptr<Clock> MakeClock(const SessionOptions& options) {
  if (options.simulate && options.fast) return std::make_unique<VirtualClock>();
  return std::make_unique<SteadyClock>();
}

std::unique_ptr<PreferencesStore> MakePreferences(const SessionOptions& options) {
  if (options.preferences == SessionOptions::Preferences::Memory)
    return std::make_unique<MemoryPreferences>();
  return std::make_unique<QtPreferences>(options.simulate ? QtPreferences::SimulatedApplication
                                                          : QtPreferences::Application);
}

}  // namespace

Session::Session(const SessionOptions& options, Host& host) : clock_(MakeClock(options)) {
  if (options.simulate) {
    auto bench = MakeSimulatedBench(*clock_);
    ApplySimFaults(*bench, options.faults);
    bench_ = bench.get();
    adapters_ = std::move(bench);
  } else {
    adapters_ = std::make_unique<LibFtdi>(*clock_);
  }
  if (options.logFile) log_ = std::make_unique<LogFile>(*options.logFile);
  app_ = std::make_unique<App>(*adapters_, host, *clock_);
  app_->preferences = MakePreferences(options);
  if (log_) app_->form.Memo1.onLineAdded = [this](const std::string& line) { log_->Append(line); };
}

// The adapter is closed before the adapters go: the App holds a handle of theirs.
Session::~Session() {
  if (app_) app_->link.Close();
}

}  // namespace tq58
