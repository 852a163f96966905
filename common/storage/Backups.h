#pragma once
// Backups of a device's setup, made before the program writes the device: settings files as
// "Speichern" writes them (loadable with "Laden" and by tq58ctl send), in one folder, named by
// the device ID and the time (UTC), the newest 100 of each device kept.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq58/Device.h"
#include "tq58/Gettext.h"
#include "storage/SettingsFile.h"

namespace tq58 {

inline constexpr std::size_t BackupsKept = 100;

struct BackupEntry {
  std::uint16_t deviceId = 0;
  // The UTC time as the decimal digits YYYYMMDDhhmmssmmm: ordered as the times are.
  std::int64_t stamp = 0;
  // 1, or 2, 3, ... for further backups of the device within the same millisecond.
  int serial = 1;
  std::filesystem::path file;
};

// <state>/tq58/backups, where <state> is $XDG_STATE_HOME, or ~/.local/state when that is
// unset or not absolute. Simulated devices keep theirs in "simulated" below it, apart from
// those of real devices that may carry the same ID.
std::filesystem::path BackupDirectory(const char* stateHome, const char* home, bool simulated);
// The same from the process's environment; on Windows %LOCALAPPDATA%\tq58\backups
// (storage/StateFolders.cpp).
std::filesystem::path DefaultBackupDirectory(bool simulated);

// "4660-20261215T113749.123Z.ini"; a serial above 1 adds "-2" before ".ini".
std::string BackupFileName(std::uint16_t deviceId, std::int64_t stamp, int serial);
// The ID, time and serial of a backup's file name (file left empty); nothing for other names.
std::optional<BackupEntry> ParseBackupFileName(std::string_view name);
// The stamp of a wall-clock time, in UTC.
std::int64_t BackupStamp(std::chrono::system_clock::time_point time);
// "2026-12-15 11:37:49 UTC".
std::string BackupTimeText(std::int64_t stamp);
// The wall time of a stamp, to its millisecond (for UtcTimeText, the form JSON gives).
std::chrono::system_clock::time_point BackupTime(std::int64_t stamp);

class BackupStore {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  explicit BackupStore(std::filesystem::path dir, WallClock now = std::chrono::system_clock::now,
                       std::size_t keep = BackupsKept);

  // Saves the file as the device's newest backup (the folder made when missing), then drops
  // the device's oldest beyond the number kept. The file's path, or nothing with the reason
  // in the catalogue's language.
  std::optional<std::filesystem::path> Save(std::uint16_t deviceId, const SettingsFile& file,
                                            std::string& error,
                                            const Catalogue& catalogue = BuiltInEnglish()) const;
  // Every backup in the folder, oldest first; files of other names are left out.
  std::vector<BackupEntry> List() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  void Prune(std::uint16_t deviceId) const;

  std::filesystem::path dir_;
  WallClock now_;
  std::size_t keep_;
};

// Makes the store the device's backup before a write: a settings file with the device's ID as
// hardware ID, this program's version and the legend "Sicherung vor dem Schreiben" in the
// catalogue's language at the time of the write.
void KeepBackups(Device& device, BackupStore store, const Catalogue& catalogue);

}  // namespace tq58
