#include "session/Session.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "tq58/Utf8Path.h"
#include "session/Platform.h"
#include "storage/Backups.h"
#include "storage/Files.h"

namespace tq58 {

namespace {

std::unique_ptr<Clock> MakeClock(const SessionOptions& options) {
  if (options.simulate && options.fast) return std::make_unique<VirtualClock>();
  return std::make_unique<SteadyClock>();
}

}  // namespace

std::unique_ptr<PreferencesStore> MakePreferences(const SessionOptions& options) {
  if (options.preferences == SessionOptions::Preferences::Memory)
    return std::make_unique<MemoryPreferences>();
  return MakePlatformPreferences(options.simulate);
}

namespace {

// A catalogue is a few kilobytes; a file far larger is not one, and is not read into memory.
constexpr std::uintmax_t MaxCatalogueBytes = 4u << 20;

// The code names a folder, so it may not name another one ("..", "/").
bool PlainLanguageCode(std::string_view code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '@';
  });
}

// The file's bytes; empty when it cannot be read or is too large to be a catalogue.
std::string ReadCatalogueFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > MaxCatalogueBytes) return {};
  return ReadWholeFile(Utf8FromPath(file)).value_or(std::string());
}

}  // namespace

std::vector<std::filesystem::path> DefaultLocaleDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const std::optional<std::filesystem::path> program = ProgramFolder())
    dirs.push_back(*program / "locale");
  for (std::filesystem::path& dir : InstalledLocaleDirs()) dirs.push_back(std::move(dir));
  return dirs;
}

CatalogueSource FindCatalogue(std::vector<std::filesystem::path> localeDirs) {
  return [dirs = std::move(localeDirs)](std::string_view language) -> std::optional<std::string> {
    if (PlainLanguageCode(language)) {
      for (const std::filesystem::path& dir : dirs) {
        const std::filesystem::path file = dir / language / "LC_MESSAGES" / "tq58.mo";
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) return ReadCatalogueFile(file);
      }
    }
    return BuiltInCatalogue(language);
  };
}

Session::Session(const SessionOptions& options)
    : options_(options), clock_(MakeClock(options)), catalogue_(FindCatalogue(options.localeDirs)) {
  if (options.simulate) {
    auto bench = MakeSimulatedBench(*clock_, options.simulatedAdapters);
    ApplySimFaults(*bench, options.faults);
    bench_ = bench.get();
    ports_ = std::move(bench);
  } else {
    ports_ = MakeRealAdapters(*clock_, options.openHintsOnStderr, catalogue_);
  }
  if (options.logFile) log_ = std::make_unique<LogFile>(*options.logFile);
  device_ = std::make_unique<Device>(*ports_, *clock_);
  if (options.backupDir) KeepBackups(*device_, BackupStore(*options.backupDir), catalogue_);
}

// The adapter is closed before the adapters go: the device holds an open port of theirs.
Session::~Session() {
  if (device_) device_->ClosePort();
}

std::unique_ptr<Device> Session::NewDevice(std::uint32_t portId) {
  auto device = std::make_unique<Device>(*ports_, *clock_);
  device->SelectPort(portId);
  if (options_.backupDir) KeepBackups(*device, BackupStore(*options_.backupDir), catalogue_);
  return device;
}

PreferencesStore& Session::preferences() {
  if (!preferences_) preferences_ = MakePreferences(options_);
  return *preferences_;
}

}  // namespace tq58
