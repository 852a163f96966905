/*
 * Appends timestamped lines to a file that is opened anew for each line, so a moved or deleted log
 * simply starts again. File system errors are dropped, and logging never reports a failure to its
 * caller.
 */
#include "storage/LogFile.h"

#include <ctime>
#include <fstream>
#include <system_error>

#include "tq58/Calendar.h"

namespace tq58 {

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit, TimeSource now)
    : path_(std::move(path)), limit_(limit), now_(std::move(now)) {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
}

std::string LogFile::LocalTimestamp() {
  const std::time_t t = std::time(nullptr);
  const std::tm tm = LocalCalendar(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

void LogFile::RotateIfFull() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  // A missing file gives an error here and needs no rotation; a size equal to the limit already
  // rotates.
  if (ec || size < limit_) return;
  std::filesystem::path old = path_;
  old += ".1";
  // Replaces an earlier ".1"; if the move fails, Append goes on in the full file.
  std::filesystem::rename(path_, old, ec);
}

void LogFile::Append(const std::string& line) {
  RotateIfFull();
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (!out) return;  // the log file is a convenience; the memo still has the line
  out << now_() << ' ' << line << '\n';
}

}  // namespace tq58
