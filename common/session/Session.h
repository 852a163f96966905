#pragma once
// The one place that assembles a program's parts, for the window and the command line alike:
// the adapters (libftdi1, or the simulated bench with its faults), the clock, the device on
// them, the message catalogues, the backups before a write, the log file and the preferences
// store. No window in here: the window puts its App over the session's device
// (the window's state/WindowSession.h); tq58ctl uses the device as it is.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Device.h"
#include "tq58/Gettext.h"
#include "storage/LogFile.h"
#include "storage/PreferencesStore.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"

namespace tq58 {

// The folders where a catalogue of the user's own may lie: "locale" beside the program, then
// the platform's installed ones (InstalledLocaleDirs).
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

// The per-user preferences store the options ask for: the platform's (apart for simulated
// sessions) or one in memory.
std::unique_ptr<PreferencesStore> MakePreferences(const SessionOptions& options);

class Session {
 public:
  explicit Session(const SessionOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The device behind the selected adapter.
  Device& device() { return *device_; }
  // The catalogue of the run: the user's own file when there is one, else the built-in one.
  // No language is chosen until the client does.
  Catalogue& catalogue() { return catalogue_; }
  Clock& clock() { return *clock_; }
  // The simulated bench, or nullptr with real adapters.
  SimBench* bench() { return bench_; }
  // The preferences store, made when first asked for.
  PreferencesStore& preferences();
  // A device of its own on the adapter with this port ID, beside the session's one: for a
  // client that drives several adapters at once, one thread each. Its setup is backed up
  // before a write as the session's device's is.
  std::unique_ptr<Device> NewDevice(std::uint32_t portId);
  // The log file, or nullptr without one.
  LogFile* logFile() { return log_.get(); }

 private:
  SessionOptions options_;
  std::unique_ptr<Clock> clock_;
  // The real adapters, or the simulated bench: the port the device's link speaks.
  std::unique_ptr<AdapterPorts> ports_;
  SimBench* bench_ = nullptr;  // the bench, when simulated
  std::unique_ptr<LogFile> log_;
  Catalogue catalogue_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<PreferencesStore> preferences_;
};

}  // namespace tq58
