#pragma once
// The station's report: JSON Lines, one record per device, appended to the file and flushed to
// the disk as the device is done. The file is never truncated or rewritten, so a crash loses no
// earlier record; a device that was interrupted gets its record too.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq58/Calendar.h"  // UtcTimeText, the form of start and end
#include "tq58/Gettext.h"
#include "tq58/Types.h"

namespace tq58 {

// One step of the recipe on one device.
struct StepRecord {
  std::string name;    // "firmware", "settings", "id", "calibrate REF", "verify", ...
  std::string result;  // "pass", "fail", "skipped"
  std::string reason;  // why it failed or was skipped; empty when it passed
  double seconds = 0;
};

struct DeviceRecord {
  std::string start, end;  // ISO 8601 UTC wall time (UtcTimeText)
  std::uint32_t port = 0;  // the adapter's port ID
  std::optional<std::uint16_t> idBefore, idAfter;
  std::optional<std::string> firmwareBefore, firmwareAfter;  // "1.3"
  std::vector<StepRecord> steps;
  std::optional<std::string> backup;  // the file the setup was kept in before the first write
  bool pass = false;
  std::string failedStep, reason;  // the step that failed and why; empty when it passed
  bool interrupted = false;        // the run was stopped while this device was worked on
  // Made when the device's run starts (NewRunId): the record's key wherever it is stored, so
  // that a record sent twice is kept once.
  std::string uuid;
  std::string station;  // the station's name (--station, the host's name by default)
  // The device's setup block when it connected and the last it showed; none when unknown.
  std::optional<SetupCells> setupBefore, setupAfter;
};

// A new random run ID: a version 4 UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
std::string NewRunId();
// True when text is a UUID in that form (any version), lower or upper case.
bool IsRunId(std::string_view text);

// The record as one JSON object on one line (no line end). Members: start, end, port,
// idBefore, idAfter, firmwareBefore, firmwareAfter (null when unknown), steps (an array of
// {name, result, reason, seconds}), backup (null when none was kept), pass, failedStep,
// reason, interrupted, uuid, station, setupBefore and setupAfter (arrays of the 32 cells, or
// null).
std::string RecordLine(const DeviceRecord& record);

// A report line read back: the record, or nothing when the line is not one (not a JSON
// object, a member of the wrong type, a number out of its range). Lines of earlier reports,
// without uuid, station and the setups, read with those empty.
std::optional<DeviceRecord> ParseRecordLine(std::string_view line);

// The report file, appended to one record a line. Append may be called from several threads:
// each record is one whole line, written at the file's end and flushed to the disk before
// Append returns.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Opens (or creates) the file for appending; what it holds stays. False with the reason in
  // `error`, in the catalogue's language, when it cannot be opened. A file whose last line has no line end (a write cut
  // short) gets one before the first record, so that every record is a line of its own.
  bool Open(const std::filesystem::path& path, std::string& error,
            const Catalogue& catalogue = BuiltInEnglish());
  bool isOpen() const;
  const std::filesystem::path& path() const { return path_; }

  // The record's line and its line end written, then the file synchronised to the disk
  // (fsync). False when that failed or the file is not open.
  bool Append(const DeviceRecord& record);

 private:
  bool WriteAll(const std::string& bytes);

  mutable std::mutex mutex_;
  int fd_ = -1;
  bool lineOpen_ = false;
  std::filesystem::path path_;
};

}  // namespace tq58
