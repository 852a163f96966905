#pragma once
// The questions asked of the records: a device's history, a time span, the failures, one
// station's runs. The same for a database and for a report file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/Report.h"

namespace tq58 {

struct RecordQuery {
  std::optional<std::uint16_t> device;  // the ID before or after the run
  // Bounds on the run's start, as UtcTimeText writes them: from `since` on, before `until`.
  std::optional<std::string> since, until;
  bool failed = false;                 // only the runs that failed
  std::optional<std::string> station;  // only this station's runs
  std::optional<std::string> firmware; // only the runs that left the device with this version
};

// A date or time given on the command line, in UTC: "2024-03-05", "2024-03-05T14:07",
// "2024-03-05T14:07:09" (a space for the T, a Z at the end, both allowed). As a bound: the
// time itself, or for a date alone its day's start; with endOfDay a date alone means its
// whole day (the next day's start). Nothing when it is not such a time.
std::optional<std::string> QueryTime(std::string_view text, bool endOfDay);

bool Matches(const DeviceRecord& record, const RecordQuery& query);

// The records of a report file that match, in the file's order. Lines that are not records
// (a write cut short) are counted in `unreadable`. False with the reason in error when the
// file cannot be read.
bool ReadReportRecords(const std::filesystem::path& path, const RecordQuery& query,
                       std::vector<DeviceRecord>& records, std::size_t& unreadable,
                       std::string& error);

}  // namespace tq58
