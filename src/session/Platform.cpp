// The platform's parts of a session with USB: real adapters through libftdi1, the preferences
// in Qt's settings.

#include "session/Platform.h"

#include "link/libftdi/LibFtdi.h"
#include "link/libftdi/LibUsbBackend.h"
#include "storage/qt/QtPreferences.h"

namespace tq58 {

std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock& clock, bool openHintsOnStderr) {
  return openHintsOnStderr ? std::make_unique<LibFtdi>(clock)
                           : std::make_unique<LibFtdi>(clock, MakeLibUsbBackend(), nullptr);
}

std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated) {
  return std::make_unique<QtPreferences>(simulated ? QtPreferences::SimulatedApplication
                                                   : QtPreferences::Application);
}

std::optional<std::string> RealAdaptersUnsupported() { return std::nullopt; }

}  // namespace tq58
