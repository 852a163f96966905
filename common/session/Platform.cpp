// The platform's parts of a session with USB: real adapters through libftdi1, the preferences
// in Qt's settings.

#include "session/Platform.h"

#include <iostream>

#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibUsbBackend.h"
#include "storage/qt/QtPreferences.h"

namespace tq58 {

std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock& clock, bool openHintsOnStderr,
                                               const Catalogue& catalogue) {
  // The adapters get a null stream when no hints are wanted, and std::cerr otherwise.
  return std::make_unique<LibFtdi>(clock, MakeLibUsbBackend(),
                                   openHintsOnStderr ? &std::cerr : nullptr, catalogue);
}

std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated) {
  return std::make_unique<QtPreferences>(simulated ? QtPreferences::SimulatedApplication
                                                   : QtPreferences::Application);
}

std::optional<std::string> RealAdaptersUnsupported() { return std::nullopt; }

std::optional<std::filesystem::path> ProgramFolder() {
  std::error_code ec;
  // On Linux this link names the running executable, whatever the working directory or argv[0]. If
  // it cannot be read, the error code turns into an empty result instead of an exception.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return program.parent_path();
}

// The folder is a macro set when the program is built.
std::vector<std::filesystem::path> InstalledLocaleDirs() { return {TQ58_LOCALEDIR}; }

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  // With argc 3 this copies argv[1] and argv[2]. With argc 0 both ends are argv, which gives an
  // empty list; starting at argv + 1 would put the start past the end.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace tq58
