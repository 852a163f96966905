#pragma once
// A copy of every log line, with a timestamp, in the per-user state folder, so that a
// technician can send it to support. Clearing the log memo does not touch it. It is kept
// bounded: at 1 MiB it moves to one ".1" file and starts anew.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tq58 {

class LogFile {
 public:
  using TimeSource = std::function<std::string()>;

  explicit LogFile(std::filesystem::path path, std::uintmax_t limit = 1024 * 1024,
                   TimeSource now = LocalTimestamp);
  const std::filesystem::path& path() const { return path_; }
  void Append(const std::string& line);

  // $XDG_STATE_HOME/tq58/tq58-manager.log, or ~/.local/state/tq58/tq58-manager.log; on
  // Windows %LOCALAPPDATA%\tq58\tq58-manager.log (storage/StateFolders.cpp).
  static std::filesystem::path DefaultPath();
  static std::string LocalTimestamp();

 private:
  void RotateIfFull();

  std::filesystem::path path_;
  std::uintmax_t limit_;
  TimeSource now_;
};

}  // namespace tq58
