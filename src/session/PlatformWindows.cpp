// The platform's parts of a session on Windows, so far: no real adapters (the simulated bench
// only), and the preferences in the registry.

#include "session/Platform.h"

#include <windows.h>

#include <string>

#include "storage/windows/RegistryPreferences.h"

namespace tq58 {

namespace {

// Lists nothing and opens nothing; a failed open says why, in one line, as the hint the log
// shows. Commands that need no adapter (hex-check, diff) work as everywhere.
class NoAdapters final : public AdapterPorts {
 public:
  std::vector<std::uint32_t> List(int) override { return {}; }
  std::unique_ptr<OpenPort> Open(std::uint32_t, int) override { return nullptr; }
  std::string LastOpenHint() const override { return *RealAdaptersUnsupported(); }
};

}  // namespace

std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock&, bool) {
  return std::make_unique<NoAdapters>();
}

std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated) {
  return std::make_unique<RegistryPreferences>(simulated ? SimulatedPreferencesKey
                                                         : PreferencesKey);
}

std::optional<std::string> RealAdaptersUnsupported() {
  return "real adapters are not supported on Windows yet -- fix: use --simulate";
}

std::optional<std::filesystem::path> ProgramFolder() {
  // The program's full name, however long (a path may pass MAX_PATH).
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    if (name.size() >= 32768) return std::nullopt;
    name.resize(name.size() * 2);
  }
}

std::vector<std::filesystem::path> InstalledLocaleDirs() { return {}; }

}  // namespace tq58
