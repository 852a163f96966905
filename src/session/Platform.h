#pragma once
// What the session takes from the platform it is built for: the real adapters, the user's
// preferences store, and whether real adapters can be used at all. The USB build (Linux) has
// libftdi1 and Qt's settings (Platform.cpp); the Windows build has neither yet
// (PlatformWindows.cpp): only the simulated bench, and preferences kept in memory.

#include <memory>
#include <optional>
#include <string>

#include "link/Clock.h"
#include "link/Port.h"
#include "storage/PreferencesStore.h"

namespace tq58 {

// The adapters on the bus. openHintsOnStderr: a failed open is also explained on stderr.
std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock& clock, bool openHintsOnStderr);

// The user's stored preferences; a simulated session keeps its own, apart from the real one's.
std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated);

// Nothing where real adapters can be used; otherwise one line saying that they cannot.
std::optional<std::string> RealAdaptersUnsupported();

}  // namespace tq58
