#include "storage/LogFile.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace tq58 {

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit, TimeSource now)
    : path_(std::move(path)), limit_(limit), now_(std::move(now)) {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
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

std::string LogFile::LocalTimestamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

void LogFile::RotateIfFull() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec || size < limit_) return;
  std::filesystem::path old = path_;
  old += ".1";
  std::filesystem::rename(path_, old, ec);
}

void LogFile::Append(const std::string& line) {
  RotateIfFull();
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (!out) return;  // the log file is a convenience; the memo still has the line
  out << now_() << ' ' << line << '\n';
}

}  // namespace tq58
