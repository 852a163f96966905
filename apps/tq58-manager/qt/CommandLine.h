#pragma once
// The window program's few options: --simulate with --fast and --fault, --screenshot with
// --fit-screen, --help, --version;
// Qt's own (-platform offscreen, -style NAME, ...) pass through to the application.

#include <string>
#include <vector>

#include "session/Session.h"

namespace tq58 {

struct CommandLine {
  enum class Action { Run, Help, Version, FaultHelp, Unknown };
  Action action = Action::Run;
  // Run: the adapters' backend as --simulate, --fast and --fault chose it
  // (session/BackendOptions.h); the rest of the session is the program's to set.
  SessionOptions session;
  // Connect, save a picture of the window here and quit (for the package's screenshot).
  std::string screenshot;
  // With the screenshot: the window fitted to the screen as a normal start fits it (on a small
  // screen as large as its room, the client area scrolling), not the whole window whatever the
  // screen.
  bool fitScreen = false;
  // The platform Qt's own option -platform names (it takes precedence over QT_QPA_PLATFORM);
  // empty without it. Qt's options are left to the application, which reads them itself.
  std::string platform;
  std::string error;  // what was not understood
};

// The arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();
std::string VersionText();  // "TQ58-Manager 1.32"

// Exit code for an argument not understood.
inline constexpr int UsageExitCode = 2;

}  // namespace tq58
