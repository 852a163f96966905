#include "ui/qt/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#include "app/ProgramVersion.h"

namespace tq58 {

namespace {

struct Parser {
  CLI::App cli{"Configures, calibrates and updates the TQ58 sensor through its USB serial adapter.",
               "tq58-manager"};
  bool simulate = false, fast = false;
  std::vector<std::string> faults;
  std::string screenshot;

  Parser() {
    cli.set_help_flag("--help", "show this help and exit");
    cli.set_version_flag("--version", VersionText(), "show the program version and exit");
    cli.add_flag("--simulate", simulate,
                 "work with two simulated adapters (port IDs 1 and 2), each with a simulated "
                 "TQ58, instead of the adapters on the USB bus");
    cli.add_flag("--fast", fast, "with --simulate: the simulated line and every pause cost no time");
    cli.add_option("--fault", faults,
                   "with --simulate: a fault of the simulated devices; --fault help lists them")
        ->type_name("F");
    cli.add_option("--screenshot", screenshot,
                   "connect, save a picture of the window to FILE (PNG) and quit")
        ->type_name("FILE");
  }
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Parser parser;
  CommandLine line;
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parser.cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLine::Action::Help;
    return line;
  } catch (const CLI::CallForVersion&) {
    line.action = CommandLine::Action::Version;
    return line;
  } catch (const CLI::ParseError& e) {
    line.action = CommandLine::Action::Unknown;
    line.error = e.what();
    return line;
  }
  line.simulate = parser.simulate;
  line.fast = parser.fast;
  line.screenshot = parser.screenshot;
  if (std::find(parser.faults.begin(), parser.faults.end(), "help") != parser.faults.end()) {
    line.action = CommandLine::Action::FaultHelp;
    return line;
  }
  if (!line.simulate && (line.fast || !parser.faults.empty())) {
    line.action = CommandLine::Action::Unknown;
    line.error = "--fast and --fault need --simulate";
    return line;
  }
  for (const std::string& text : parser.faults) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    if (!fault) {
      line.action = CommandLine::Action::Unknown;
      line.error = error;
      return line;
    }
    line.faults.push_back(*fault);
  }
  return line;
}

std::string HelpText() { return Parser().cli.help(); }

std::string VersionText() { return "TQ58-Manager " + std::string(ProgramVersionText); }

}  // namespace tq58
