#include "ui/qt/CommandLine.h"

#include "app/App.h"

namespace tq58 {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool help = false, version = false;
  for (const std::string& arg : args) {
    if (arg == "--simulate")
      line.simulate = true;
    else if (arg == "--help")
      help = true;
    else if (arg == "--version")
      version = true;
    else if (line.unknown.empty())
      line.unknown = arg.empty() ? std::string("\"\"") : arg;
  }
  if (!line.unknown.empty())
    line.action = CommandLine::Action::Unknown;
  else if (help)
    line.action = CommandLine::Action::Help;
  else if (version)
    line.action = CommandLine::Action::Version;
  return line;
}

std::string HelpText() {
  return "Usage: tq58-manager [--simulate]\n"
         "Configures, calibrates and updates the TQ58 sensor through its USB serial adapter.\n"
         "\n"
         "Options:\n"
         "  --simulate  work with two simulated adapters (port IDs 1 and 2), each with a\n"
         "              simulated TQ58, instead of the adapters on the USB bus\n"
         "  --help      show this help and exit\n"
         "  --version   show the program version and exit\n";
}

std::string VersionText() {
  const std::string minor = std::to_string(ProgramVersion % 100);
  return "TQ58-Manager " + std::to_string(ProgramVersion / 100) + "." +
         (minor.size() < 2 ? "0" + minor : minor);
}

}  // namespace tq58
