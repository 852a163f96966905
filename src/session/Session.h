#pragma once
// The one place that assembles a program's parts, for the window and the command line alike:
// the adapters (libftdi1, or the simulated bench with its faults), the clock, the log file, the
// preferences store and the message catalogues, around the App. No window toolkit in here: the
// caller brings its Host.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/LogFile.h"
#include "sim/SimBench.h"
#include "sim/SimFaultOptions.h"

namespace tq58 {

// The folders where a catalogue of the user's own may lie: "locale" beside the program, then
// the install prefix's locale folder.
std::vector<std::filesystem::path> DefaultLocaleDirs();

// The catalogue of a language: <dir>/<language>/LC_MESSAGES/tq58.mo in the first folder that
// has one, else the one built in. A file that is there is the catalogue, even when it cannot
// be read or is broken: its texts then stay German.
CatalogueSource FindCatalogue(std::vector<std::filesystem::path> localeDirs);

struct SessionOptions {
  // Simulated adapters, each with a simulated TQ58 behind it, instead of the USB bus.
  bool simulate = false;
  // With simulate: how many, with port IDs 1..simulatedAdapters.
  std::uint32_t simulatedAdapters = SimBenchAdapters;
  // With simulate: the line and every pause cost no time (a virtual clock).
  bool fast = false;
  // With simulate: what the simulated devices do wrong.
  std::vector<SimFault> faults;
  // With real adapters: a failed open is also explained on the error stream. The log says it
  // all the same (EnsureAdapterOpen); a program whose log is on the terminal already leaves
  // this off, or the line stands there twice.
  bool openHintsOnStderr = true;
  // Every log line also goes here, with a timestamp.
  std::optional<std::filesystem::path> logFile;
  // Before the device is written, its setup is kept in this folder (storage/Backups.h);
  // without it no backups are made.
  std::optional<std::filesystem::path> backupDir;
  enum class Preferences {
    Platform,  // the user's stored preferences (apart for simulated sessions)
    Memory     // nothing read or stored
  };
  Preferences preferences = Preferences::Platform;
  // Searched for a catalogue file before the built-in catalogue is taken (FindCatalogue).
  std::vector<std::filesystem::path> localeDirs = DefaultLocaleDirs();
};

class Session {
 public:
  Session(const SessionOptions& options, Host& host);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  App& app() { return *app_; }
  Clock& clock() { return *clock_; }
  // The simulated bench, or nullptr with real adapters.
  SimBench* bench() { return bench_; }

 private:
  std::unique_ptr<Clock> clock_;
  // The real adapters, or the simulated bench: the port the App's link speaks.
  std::unique_ptr<AdapterPorts> ports_;
  SimBench* bench_ = nullptr;  // the bench, when simulated
  std::unique_ptr<LogFile> log_;
  std::unique_ptr<App> app_;
};

}  // namespace tq58
