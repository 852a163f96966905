#pragma once
// What the session takes from the platform it is built for: the real adapters, the user's
// preferences store, whether real adapters can be used at all, and the program's arguments. The USB build (Linux) has
// libftdi1 and Qt's settings (Platform.cpp); the Windows build (PlatformWindows.cpp) has the
// registry for the preferences, and the D2XX driver library for the adapters.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "tq58/Gettext.h"
#include "storage/PreferencesStore.h"

namespace tq58 {

// The adapters on the bus. openHintsOnStderr: a failed open is also explained on stderr. The
// explanation is in the catalogue's language; the catalogue outlives the adapters.
std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock& clock, bool openHintsOnStderr,
                                               const Catalogue& catalogue);

// The user's stored preferences; a simulated session keeps its own, apart from the real one's.
std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool simulated);

// Nothing where real adapters can be used; otherwise one line saying that they cannot.
std::optional<std::string> RealAdaptersUnsupported();

// The folder the running program was started from; nothing when the system does not tell.
std::optional<std::filesystem::path> ProgramFolder();

// Where the platform keeps installed message catalogues apart from the program's own folder:
// the install prefix's locale folder on Linux, none on Windows (a program unpacked from its
// download has its catalogues beside it).
std::vector<std::filesystem::path> InstalledLocaleDirs();

// The program's arguments after its name, in UTF-8 as the rest of the program takes text. On
// Windows they are taken from the wide command line (main's own are in the system's code page,
// which loses what it cannot show: a file "Prüfung.ini" on a system whose page has no ü);
// elsewhere they are main's own.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

}  // namespace tq58
