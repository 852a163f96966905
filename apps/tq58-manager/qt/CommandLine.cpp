/*
 * Turns the program's arguments into a CommandLine that says what to do and with which settings.
 * Qt's own options are filtered out first, noting the platform; the rest goes through a CLI11
 * parser, and the backend options then choose the session. Help, version and errors come back as
 * an action, with nothing printed here.
 */
#include "qt/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "version/ProgramVersion.h"
#include "session/BackendOptions.h"

namespace tq58 {

namespace {

// The options registered on cli write straight into the members of this object, so it has to stay
// alive and in place until the results have been read.
struct Parser {
  CLI::App cli{"Configures, calibrates and updates the TQ58 sensor through its USB serial adapter.",
               "tq58-manager"};
  std::unique_ptr<BackendOptions> backend;
  std::string screenshot;
  bool fitScreen = false;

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
    cli.add_flag("--fit-screen", fitScreen,
                 "with --screenshot: the window as it shows on this screen (on a small one "
                 "fitted to it, its content scrolling), not whole at its full size");
  }
};

// Qt's own options, which QApplication takes from the command line: those followed by a value
// (also given as -name=value) and the switches.
constexpr std::array<std::string_view, 9> QtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle", "-style", "-stylesheet"};
// These take no value, so the argument after one of them is examined on its own.
constexpr std::array<std::string_view, 2> QtSwitches = {"-reverse", "-widgetcount"};

// The arguments without Qt's options, and the platform named. One of Qt's options without
// its value stays, for the parser to refuse.
std::vector<std::string> PassOverQtOptions(const std::vector<std::string>& args,
                                           std::string& platform) {
  // For example, "-platform offscreen --simulate" sets platform to "offscreen" and leaves only
  // "--simulate" in rest.
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (std::find(QtSwitches.begin(), QtSwitches.end(), arg) != QtSwitches.end()) continue;
    // The whole name up to any '=' is compared, so "-style" does not match "-stylesheet", and
    // "-style=fusion" is looked up as "-style".
    const std::string_view name = arg.substr(0, arg.find('='));
    if (std::find(QtOptionsWithValue.begin(), QtOptionsWithValue.end(), name) ==
        QtOptionsWithValue.end()) {
      rest.push_back(args[i]);
      continue;
    }
    std::string value;
    if (name.size() < arg.size()) {
      value = std::string(arg.substr(name.size() + 1));
    } else if (i + 1 < args.size()) {
      // Takes the next argument as the value whatever it looks like, and moves the index so that
      // the loop does not see it again.
      value = args[++i];
    } else {
      rest.push_back(args[i]);
      continue;
    }
    // When the option is repeated, the last one wins.
    if (name == "-platform") platform = value;
  }
  return rest;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Parser parser;
  CommandLine line;
  // Done before parsing, so the platform is filled in even when the result is help, version or an
  // error.
  const std::vector<std::string> own = PassOverQtOptions(args, line.platform);
  // CLI11's parse for a vector expects the arguments in reverse order and consumes them from the
  // back.
  std::vector<std::string> reversed(own.rbegin(), own.rend());
  // Help and version requests arrive as exceptions derived from ParseError, so their handlers must
  // stand before the general one or they would be reported as errors.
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
  line.fitScreen = parser.fitScreen;
  if (line.fitScreen && line.screenshot.empty()) {
    line.action = CommandLine::Action::Unknown;
    line.error = "--fit-screen needs --screenshot";
    return line;
  }
  // Choose depends on the parsed options, so it comes after parse. On Ok the action keeps its
  // default, Run.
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

// Builds a parser just for its registered options; no arguments are parsed.
std::string HelpText() { return Parser().cli.help(); }

std::string VersionText() { return "TQ58-Manager " + std::string(ProgramVersionText); }

}  // namespace tq58
