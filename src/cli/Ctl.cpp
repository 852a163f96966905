#include "cli/Ctl.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/ReadReport.h"
#include "device/Operations.h"
#include "storage/Preferences.h"
#include "ui/MainWindow.h"

namespace tq58 {

namespace {

struct Options {
  bool simulate = false;
  bool fast = false;
  std::vector<std::string> faults;
  std::optional<std::uint32_t> port;
  bool yes = false;
  bool trace = false;
  bool json = false;
};

using Command = std::function<Outcome(App&, CtlEnvironment&, const Options&)>;

Outcome Ports(App& app, CtlEnvironment&, const Options&) {
  SearchPorts(app);
  return Outcome::Ok();
}

Outcome Connect(App& app, CtlEnvironment&, const Options&) { return ConnectDevice(app); }

Outcome Version(App& app, CtlEnvironment&, const Options&) {
  const Outcome connected = ConnectDevice(app, {.readAll = false});
  return connected.ok() ? QueryVersion(app) : connected;
}

Outcome Disconnect(App& app, CtlEnvironment&, const Options&) { return DisconnectDevice(app); }

Outcome Read(App& app, CtlEnvironment& env, const Options& options) {
  const Outcome connected = ConnectDevice(app);
  if (!connected.ok()) return connected;
  // The connect ends with the read-out: its reply is still in the buffer.
  const ReadReport report{std::span<const std::uint8_t, 32>(app.DeviceImage.data(), 32),
                          DecodeReadOutReply(app.link.ReplyBuffer.data())};
  env.out << (options.json ? ReadReportJson(report) : ReadReportText(report));
  return connected;
}

// The faults by name; false (and the reason on the error stream) for one not understood.
bool ParseFaults(const Options& options, std::vector<SimFault>& faults, std::ostream& err) {
  for (const std::string& text : options.faults) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    if (!fault) {
      err << "tq58ctl: " << error << "\n";
      return false;
    }
    faults.push_back(*fault);
  }
  return true;
}

int Run(const Command& command, const Options& options, CtlEnvironment& env) {
  SessionOptions session;
  session.simulate = options.simulate;
  session.fast = options.fast;
  session.preferences = env.preferences;
  if (!ParseFaults(options, session.faults, env.err)) return ExitUsage;

  ConsoleHost host(env.in, env.err, env.interactive, options.yes);
  Session s(session, host);
  App& app = s.app();
  // A JSON object alone on the output: the log goes to the error stream then.
  std::ostream& log = options.json ? env.err : env.out;
  app.form.Memo1.onLineAdded = [&log](const std::string& line) { log << line << '\n'; };
  // The adapter, the switches and the last setup, as the window starts with them; the setup
  // is shown in the (headless) editor only by a read-out.
  LoadPreferences(app);
  if (options.port) app.link.SelectedPortId = *options.port;
  app.link.TraceEnabled = options.trace;

  const Outcome outcome = command(app, env, options);
  if (outcome.failed() && !outcome.logged()) env.err << "tq58ctl: " << outcome.reason() << "\n";
  return outcome.ok() ? ExitOk : ExitFailed;
}

}  // namespace

int RunCtl(const std::vector<std::string>& args, CtlEnvironment& env) {
  CLI::App cli{"Configures the TQ58 sensor through its USB serial adapter, without a window.",
               "tq58ctl"};
  cli.set_version_flag("--version", "tq58ctl " + std::string(ProgramVersionText));
  cli.require_subcommand(0, 1);
  Options options;
  cli.add_flag("--simulate", options.simulate,
               "two simulated adapters (port IDs 1 and 2), each with a simulated TQ58");
  cli.add_flag("--fast", options.fast,
               "with --simulate: the simulated line and every pause cost no time");
  cli.add_option("--fault", options.faults,
                 "with --simulate: a fault of the simulated devices; --fault help lists them")
      ->type_name("F");
  cli.add_option("--port", options.port, "the adapter's port ID (default: the stored one, 1)")
      ->type_name("ID");
  cli.add_flag("--yes", options.yes, "answer Yes to every confirmation");
  cli.add_flag("--trace", options.trace, "the frame trace in the log, as the service console");

  Command command;
  const auto add = [&](const char* name, const char* help, Command run) {
    CLI::App* sub = cli.add_subcommand(name, help);
    sub->callback([&command, run] { command = run; });
    return sub;
  };
  add("ports", "the port search: the adapters and their port IDs", Ports);
  add("connect", "restart into the configuration mode, connect, version query, read-out", Connect);
  add("read", "connect and read out: the setup fields in their units and the live values", Read)
      ->add_flag("--json", options.json, "one JSON object of plain numbers");
  add("version", "connect and query the version", Version);
  add("disconnect", "restart the device into its operating mode", Disconnect);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e, env.out, env.err);
    return code == 0 ? ExitOk : ExitUsage;
  }

  if (std::find(options.faults.begin(), options.faults.end(), "help") != options.faults.end()) {
    env.out << SimFaultHelp();
    return ExitOk;
  }
  if (!options.simulate && (options.fast || !options.faults.empty())) {
    env.err << "tq58ctl: --fast and --fault need --simulate\n";
    return ExitUsage;
  }
  if (!command) {
    env.err << "tq58ctl: a command is required\n" << cli.help();
    return ExitUsage;
  }
  return Run(command, options, env);
}

}  // namespace tq58
