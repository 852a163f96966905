#pragma once
// tq58ctl: the window's operations from the command line, for production lines and support.
// Output is the log the window would show, line by line; the exit status tells the outcome.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "session/Session.h"

namespace tq58 {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;  // the device or the operation failed, or a refusal
inline constexpr int ExitUsage = 2;   // bad usage or an input that cannot be used

struct CtlEnvironment {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // stdin is a terminal: confirmations are asked there
  // The tests keep the user's preferences out of it.
  SessionOptions::Preferences preferences = SessionOptions::Preferences::Platform;
  // Where the backups before a write go and `backups` looks; nothing: the user's state folder
  // (storage/Backups.h).
  std::optional<std::filesystem::path> backupDir = std::nullopt;
  // Called with the session once the command has run: the tests look at the simulated devices.
  std::function<void(Session&)> inspect = nullptr;
  // The output is a terminal (not a pipe or a file): a running count is rewritten in place.
  bool outputIsTerminal = false;
  // Called by the station after each record it has written to its report, with the number
  // written so far (the tests take a database away in the middle of a shift).
  std::function<void(long long recorded)> stationRecorded = nullptr;
};

// args without the program name.
int RunCtl(const std::vector<std::string>& args, CtlEnvironment& env);

}  // namespace tq58
