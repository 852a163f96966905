#pragma once
// The window program's few options: --simulate with --fast and --fault, --help, --version.

#include <string>
#include <vector>

#include "sim/SimFaultOptions.h"

namespace tq58 {

struct CommandLine {
  enum class Action { Run, Help, Version, FaultHelp, Unknown };
  Action action = Action::Run;
  bool simulate = false;  // simulated adapters instead of the USB bus
  bool fast = false;      // with simulate: no time for the line and the pauses
  std::vector<SimFault> faults;
  // Connect, save a picture of the window here and quit (for the package's screenshot).
  std::string screenshot;
  std::string error;  // what was not understood
};

// The arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();
std::string VersionText();  // "TQ58-Manager 1.32"

// Exit code for an argument not understood.
inline constexpr int UsageExitCode = 2;

}  // namespace tq58
