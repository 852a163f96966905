// The platform's parts of a session on Windows: real adapters through the D2XX driver library
// (ftd2xx.dll, loaded at the first need), and the preferences in the registry.

#include "session/Platform.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <iostream>
#include <string>

#include "adapters/d2xx/D2xxAdapters.h"
#include "adapters/d2xx/D2xxLoader.h"
#include "storage/windows/RegistryPreferences.h"
#include "tq58/WideText.h"

namespace tq58 {

// Without the library nothing lists and an open says what to install.
std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock& clock, bool openHintsOnStderr,
                                               const Catalogue& catalogue) {
  return std::make_unique<D2xxAdapters>(clock, ProgramD2xxLibrary(),
                                        openHintsOnStderr ? &std::cerr : nullptr, catalogue);
}

std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated) {
  return std::make_unique<RegistryPreferences>(simulated ? SimulatedPreferencesKey
                                                         : PreferencesKey);
}

std::optional<std::string> RealAdaptersUnsupported() { return std::nullopt; }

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

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace tq58
