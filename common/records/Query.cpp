/*
 * Turns a time given as text into the form the records use, and filters the records of a report
 * file. QueryTime makes the bounds a RecordQuery carries, and ReadReportRecords parses a file line
 * by line and keeps what Matches accepts. No state is kept between calls.
 */
#include "records/Query.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "tq58/Utf8Path.h"

namespace tq58 {

namespace {

// Needs exactly count digits from position at. The length is checked before anything is read, so
// asking past the end gives false; a sign or space is refused too.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::string> QueryTime(std::string_view text, bool endOfDay) {
  using namespace std::chrono;
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d))
    return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Digits alone would let 2024-02-30 through; ok() refuses days the calendar does not have.
  if (!date.ok()) return std::nullopt;
  const bool dateOnly = text.size() == 10;
  if (!dateOnly) {
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    if (!Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi)) return std::nullopt;
    if (text.size() == 19 && (text[16] != ':' || !Digits(text, 17, 2, s))) return std::nullopt;
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  }
  sys_time<milliseconds> time = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
  // "2024-03-05" becomes 2024-03-06 00:00 here; as the exclusive `until` it still admits a run
  // started at 23:59:59 on the 5th.
  if (dateOnly && endOfDay) time += days{1};
  return UtcTimeText(time);
}

bool Matches(const DeviceRecord& r, const RecordQuery& q) {
  if (q.device && r.idBefore != q.device && r.idAfter != q.device) return false;
  // The records' times are all written alike, so their order is that of their texts.
  if (q.since && r.start < *q.since) return false;
  if (q.until && !(r.start < *q.until)) return false;
  if (q.failed && r.pass) return false;
  if (q.station && r.station != *q.station) return false;
  if (q.firmware && r.firmwareAfter != *q.firmware) return false;
  return true;
}

// Matches are appended: records is not cleared first, while unreadable restarts at 0 once the file
// is open.
bool ReadReportRecords(const std::filesystem::path& path, const RecordQuery& query,
                       std::vector<DeviceRecord>& records, std::size_t& unreadable,
                       std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + Utf8FromPath(path) + ": " + std::strerror(errno);
    return false;
  }
  unreadable = 0;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::optional<DeviceRecord> record = ParseRecordLine(line);
    if (!record) {
      ++unreadable;
      continue;
    }
    if (Matches(*record, query)) records.push_back(std::move(*record));
  }
  // getline also stops at the normal end of the file, so only bad() tells a read error. Records
  // matched before it stay in the vector.
  if (file.bad()) {
    error = "cannot read " + Utf8FromPath(path);
    return false;
  }
  return true;
}

}  // namespace tq58
