/*
 * Keeps a device's settings in files of their own before the device is written, and finds, orders
 * and thins out those files again. The file name is the whole index: device ID, UTC time to the
 * millisecond and serial are written into it and parsed back, so no separate list has to stay in
 * step with the folder. A save reads the folder for a free serial, creates the file exclusively,
 * then removes that device's surplus. The stamp that links these steps is one decimal number,
 * YYYYMMDDhhmmssmmm, whose numeric order is the order in time.
 */
#include "storage/Backups.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include "tq58/Calendar.h"
#include "tq58/Format.h"
#include "tq58/Utf8Path.h"
#include "storage/AtomicFile.h"
#include "version/ProgramVersion.h"

namespace tq58 {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Extension = ".ini";
// The highest serial a backup's name carries (five digits, as ParseBackupFileName reads them).
constexpr int MaxSerial = 99999;

// n decimal digits of text from `at`; nothing unless all are digits.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t at, std::size_t n) {
  // A count of zero is refused, so a name that starts with its dash has no ID instead of ID 0.
  if (at + n > text.size() || n == 0) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Pads on the left with zeros and never cuts: 42 at width 5 gives "00042", while a longer number
// comes back whole.
std::string Padded(std::int64_t value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

// Oldest first. Serials compare as numbers, so 10 follows 2, which sorting by file name would
// reverse. The device ID only settles ties, to give a fixed order.
bool Before(const BackupEntry& a, const BackupEntry& b) {
  if (a.stamp != b.stamp) return a.stamp < b.stamp;
  if (a.serial != b.serial) return a.serial < b.serial;
  return a.deviceId < b.deviceId;
}

}  // namespace

// A relative or empty stateHome is passed over for home, and without a home the path starts at the
// working directory. Simulated backups get a subfolder, which List does not descend into, so they
// neither show up among the real ones nor count when those are pruned.
fs::path BackupDirectory(const char* stateHome, const char* home, bool simulated) {
  fs::path base;
  if (stateHome && fs::path(stateHome).is_absolute())
    base = stateHome;
  else
    base = fs::path(home && *home ? home : ".") / ".local" / "state";
  fs::path dir = base / "tq58" / "backups";
  return simulated ? dir / "simulated" : dir;
}

// Device 7 at stamp 20240305140709042 gives "7-20240305T140709.042Z.ini", and with serial 2
// "7-20240305T140709.042Z-2.ini". ParseBackupFileName reads fixed positions, so the two must
// change together.
std::string BackupFileName(std::uint16_t deviceId, std::int64_t stamp, int serial) {
  const std::string digits = Padded(stamp, 17);
  std::string name = std::to_string(deviceId) + "-" + digits.substr(0, 8) + "T" +
                     digits.substr(8, 6) + "." + digits.substr(14, 3) + "Z";
  if (serial > 1) name += "-" + std::to_string(serial);
  return name + std::string(Extension);
}

std::optional<BackupEntry> ParseBackupFileName(std::string_view name) {
  if (name.size() <= Extension.size() || !name.ends_with(Extension)) return std::nullopt;
  name.remove_suffix(Extension.size());
  const std::size_t dash = name.find('-');
  // The largest ID, 65535, has five digits.
  if (dash == std::string_view::npos || dash > 5) return std::nullopt;
  const std::optional<std::int64_t> id = Digits(name, 0, dash);
  // The time: 8 digits, T, 6 digits, '.', 3 digits, Z.
  const std::size_t t = dash + 1;
  const std::optional<std::int64_t> date = Digits(name, t, 8), clock = Digits(name, t + 9, 6),
                                    millis = Digits(name, t + 16, 3);
  // The length test must come before the name[...] tests, which would otherwise read past the end
  // of a short name.
  if (!id || *id > 0xFFFF || !date || !clock || !millis || name.size() < t + 20 ||
      name[t + 8] != 'T' || name[t + 15] != '.' || name[t + 19] != 'Z')
    return std::nullopt;
  BackupEntry entry;
  entry.deviceId = static_cast<std::uint16_t>(*id);
  entry.stamp = (*date * 1000000 + *clock) * 1000 + *millis;
  const std::string_view rest = name.substr(t + 20);
  if (!rest.empty()) {
    // "-n", n from 2 on, as Save numbers them.
    const std::optional<std::int64_t> serial =
        rest.size() > 1 && rest.size() <= 6 && rest[0] == '-' && rest[1] != '0'
            ? Digits(rest, 1, rest.size() - 1)
            : std::nullopt;
    // Serial 1 is written without a suffix, so "-1" is refused, as is a leading zero: each serial
    // has one spelling.
    if (!serial || *serial < 2) return std::nullopt;
    entry.serial = static_cast<int>(*serial);
  }
  return entry;
}

std::int64_t BackupStamp(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  const std::tm tm = UtcCalendar(seconds);
  // std::tm counts years from 1900 and months from 0.
  const std::int64_t date = (tm.tm_year + 1900) * 10000LL + (tm.tm_mon + 1) * 100LL + tm.tm_mday;
  const std::int64_t clock = tm.tm_hour * 10000LL + tm.tm_min * 100LL + tm.tm_sec;
  return (date * 1000000 + clock) * 1000 + millis % 1000;
}

std::string BackupTimeText(std::int64_t stamp) {
  const std::string d = Padded(stamp, 17);
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) + ":" +
         d.substr(10, 2) + ":" + d.substr(12, 2) + " UTC";
}

// The inverse of BackupStamp, by division: 20240305140709042 splits into date 20240305 and clock
// 140709042, which gives 14 h, 7 min, 9 s and 42 ms.
std::chrono::system_clock::time_point BackupTime(std::int64_t stamp) {
  using namespace std::chrono;
  const std::int64_t date = stamp / 1000000000, clock = stamp % 1000000000;
  const year_month_day day{year{static_cast<int>(date / 10000)},
                           month{static_cast<unsigned>(date / 100 % 100)},
                           std::chrono::day{static_cast<unsigned>(date % 100)}};
  return sys_days{day} + hours{clock / 10000000} + minutes{clock / 100000 % 100} +
         seconds{clock / 1000 % 100} + milliseconds{clock % 1000};
}

BackupStore::BackupStore(fs::path dir, WallClock now, std::size_t keep)
    : dir_(std::move(dir)), now_(std::move(now)), keep_(keep) {}

std::optional<fs::path> BackupStore::Save(std::uint16_t deviceId, const SettingsFile& file,
                                          std::string& error, const Catalogue& catalogue) const {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error = Format(catalogue.Lookup("%s lässt sich nicht anlegen: %s"),
                   {Utf8FromPath(dir_), ec.message()});
    return std::nullopt;
  }
  // Within one millisecond the serial follows the highest one there, so that the newest
  // backup also sorts last when older ones have been pruned.
  const std::int64_t stamp = BackupStamp(now_());
  int serial = 1;
  // Other devices' files do not matter here, as the ID is part of the name.
  for (const BackupEntry& e : List())
    if (e.deviceId == deviceId && e.stamp == stamp) serial = std::max(serial, e.serial + 1);
  // The name is taken by creating the file exclusively: another backup of the same device in
  // the same millisecond (another thread, another program) that took it first moves this one
  // on to the next serial, and no backup ever replaces another.
  const std::string bytes = SettingsFileBytes({}, file);
  for (;; ++serial) {
    if (serial > MaxSerial) {
      error = Format(catalogue.Lookup("in %s lässt sich keine Sicherung schreiben: jeder Name "
                                      "dieser Millisekunde ist vergeben"),
                     {Utf8FromPath(dir_)});
      return std::nullopt;
    }
    const fs::path path = dir_ / BackupFileName(deviceId, stamp, serial);
    switch (CreateNewFile(Utf8FromPath(path), bytes, error, catalogue)) {
      case NewFile::Written:
        Prune(deviceId);
        return path;
      case NewFile::Taken:
        // Continues the for loop, not the switch, so the serial goes up by one before the next
        // try.
        continue;
      case NewFile::Failed:
        return std::nullopt;
    }
  }
}

// A missing or unreadable folder gives an empty list. Names that do not parse, and entries that
// are not regular files, are passed over, so foreign files in the folder are never pruned.
std::vector<BackupEntry> BackupStore::List() const {
  std::vector<BackupEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::optional<BackupEntry> entry = ParseBackupFileName(Utf8FromPath(it->path().filename()));
    if (!entry || !it->is_regular_file(ec)) continue;
    entry->file = it->path();
    entries.push_back(std::move(*entry));
  }
  std::sort(entries.begin(), entries.end(), Before);
  return entries;
}

// A file that cannot be removed stays: the backup just made matters more than the number kept.
void BackupStore::Prune(std::uint16_t deviceId) const {
  std::vector<BackupEntry> own = List();
  std::erase_if(own, [deviceId](const BackupEntry& e) { return e.deviceId != deviceId; });
  if (own.size() <= keep_) return;
  // List sorts oldest first and erase_if keeps that order, so the surplus is at the front: with 12
  // files and keep_ at 10, the first two go.
  const auto surplus = static_cast<std::ptrdiff_t>(own.size() - keep_);
  std::error_code ec;
  for (auto it = own.begin(); it != own.begin() + surplus; ++it) fs::remove(it->file, ec);
}

// The callback owns its store but holds the catalogue by reference, so the catalogue must outlive
// the device's use of it. A failed save is reported to the caller with its reason.
void KeepBackups(Device& device, BackupStore store, const Catalogue& catalogue) {
  device.backup = [&catalogue, store = std::move(store)](
                        std::uint16_t deviceId,
                        const std::array<std::uint8_t, 32>& cells) -> BackupResult {
    SettingsFile file;
    file.hwid = std::to_string(deviceId);
    file.version = static_cast<std::uint8_t>(ProgramVersion);
    file.cells = cells;
    file.legend = catalogue.Lookup("Sicherung vor dem Schreiben");
    std::string error;
    const std::optional<fs::path> saved = store.Save(deviceId, file, error, catalogue);
    return saved ? BackupResult{true, saved->string()} : BackupResult{false, error};
  };
}

}  // namespace tq58
