#include "qt/CommandLine.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "version/ProgramVersion.h"
#include "session/BackendOptions.h"

namespace tq58 {

namespace {

struct Parser {
  CLI::App cli{"Configures, calibrates and updates the TQ58 sensor through its USB serial adapter.",
               "tq58-manager"};
  std::unique_ptr<BackendOptions> backend;
  std::string screenshot;

  Parser() {
    cli.set_help_flag("--help", "show this help and exit");
    cli.set_version_flag("--version", VersionText(), "show the program version and exit");
    backend = std::make_unique<BackendOptions>(
        cli,
        "work with simulated adapters (by default two, port IDs 1 and 2), each with a simulated "
        "TQ58, instead of the adapters on the USB bus");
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
  line.screenshot = parser.screenshot;
  BackendChoice choice = parser.backend->Choose();
  switch (choice.status) {
    case BackendChoice::Status::Ok:
      line.session = std::move(choice.session);
      break;
    case BackendChoice::Status::FaultHelp:
      line.action = CommandLine::Action::FaultHelp;
      break;
    case BackendChoice::Status::NeedsSimulate:
    case BackendChoice::Status::BadFault:
      line.action = CommandLine::Action::Unknown;
      line.error = choice.error;
      break;
  }
  return line;
}

std::string HelpText() { return Parser().cli.help(); }

std::string VersionText() { return "TQ58-Manager " + std::string(ProgramVersionText); }

}  // namespace tq58
