#pragma once
// The program's few options: --simulate, --help, --version.

#include <string>
#include <vector>

namespace tq58 {

struct CommandLine {
  enum class Action { Run, Help, Version, Unknown };
  Action action = Action::Run;
  bool simulate = false;  // simulated adapters instead of the USB bus
  std::string unknown;    // the first argument not understood
};

// The arguments after the program name. An unknown argument wins over everything, then
// --help, then --version.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();
std::string VersionText();  // "TQ58-Manager 1.32"

// Exit code for an argument not understood.
inline constexpr int UsageExitCode = 2;

}  // namespace tq58
