// Where the program keeps its state for the user: the log file and the backups.

#include <cstdlib>
#include <filesystem>

#include "storage/Backups.h"
#include "storage/LogFile.h"

namespace tq58 {

#ifdef _WIN32

namespace {

// %LOCALAPPDATA%\tq58, read as wide characters (a user name may have umlauts); the current
// folder when the variable is missing.
std::filesystem::path LocalAppDataFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  const std::filesystem::path base = local && *local ? std::filesystem::path(local) : ".";
  return base / "tq58";
}

}  // namespace

std::filesystem::path DefaultBackupDirectory(bool simulated) {
  const std::filesystem::path dir = LocalAppDataFolder() / "backups";
  return simulated ? dir / "simulated" : dir;
}

std::filesystem::path LogFile::DefaultPath() { return LocalAppDataFolder() / "tq58-manager.log"; }

#else

std::filesystem::path DefaultBackupDirectory(bool simulated) {
  return BackupDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), simulated);
}

std::filesystem::path LogFile::DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (state && *state) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : ".") / ".local" / "state";
  }
  return base / "tq58" / "tq58-manager.log";
}

#endif

}  // namespace tq58
