#include "cli/Ctl.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

#include "cli/Commands.h"
#include "cli/ConsoleHost.h"
#include "storage/Backups.h"
#include "storage/Preferences.h"

namespace tq58 {

namespace {

// The faults by name; false (and the reason on the error stream) for one not understood.
bool ParseFaults(const CtlOptions& options, std::vector<SimFault>& faults, std::ostream& err) {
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

int Run(const Command& command, const CtlOptions& options, CtlEnvironment& env) {
  SessionOptions session;
  session.simulate = options.simulate;
  session.fast = options.fast;
  session.preferences = env.preferences;
  session.backupDir = BackupFolder(env, options);
  // The log is what tq58ctl prints.
  session.openHintsOnStderr = false;
  if (!ParseFaults(options, session.faults, env.err)) return ExitUsage;

  ConsoleHost host(env.in, env.err, env.interactive, options.yes);
  Session s(session, host);
  App& app = s.app();
  app.catalogue.UseLanguage(options.language);
  std::ostream& log = options.logToErr ? env.err : env.out;
  app.form.Memo1.onLineAdded = [&log](const std::string& line) { log << line << '\n'; };
  // The adapter, the switches and the last setup, as the window starts with them; the setup
  // is shown in the (headless) editor only by a read-out or a settings file.
  LoadPreferences(app);
  // The warnings switch is the window's: a script writes only when it says --yes or a person
  // answered, whatever the service console set.
  app.WarningsEnabled = true;
  app.WriteWithoutBackup = options.noBackup ? WithoutBackup::Write : WithoutBackup::Refuse;
  if (options.port) app.link.SelectedPortId = *options.port;
  app.link.TraceEnabled = options.trace;

  CtlContext context{app, env, options};
  const int status = command(context);
  if (env.inspect) env.inspect(s);
  return status;
}

}  // namespace

std::filesystem::path BackupFolder(const CtlEnvironment& env, const CtlOptions& options) {
  return env.backupDir.value_or(DefaultBackupDirectory(options.simulate));
}

int ExitStatus(const Outcome& outcome, CtlEnvironment& env) {
  if (outcome.failed() && !outcome.logged()) env.err << "tq58ctl: " << outcome.reason() << "\n";
  return outcome.ok() ? ExitOk : ExitFailed;
}

int RunCtl(const std::vector<std::string>& args, CtlEnvironment& env) {
  CLI::App cli{"Configures the TQ58 sensor through its USB serial adapter, without a window.",
               "tq58ctl"};
  cli.set_version_flag("--version", "tq58ctl " + std::string(ProgramVersionText));
  cli.require_subcommand(0, 1);
  CtlOptions options;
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
  cli.add_flag("--no-backup", options.noBackup,
               "write even when the device's setup cannot be backed up first (default: refuse)");
  cli.add_flag("--trace", options.trace, "the frame trace in the log, as the service console");
  cli.add_option("--lang", options.language,
                 "the language of the log and the questions: en (default, as the window) or de")
      ->type_name("LANG")
      ->check(CLI::IsMember({"en", "de"}));

  Command command;
  const AddCommand add = [&cli, &command](const char* name, const char* help, Command run) {
    CLI::App* sub = cli.add_subcommand(name, help);
    sub->callback([&command, run] { command = run; });
    return sub;
  };
  AddDeviceCommands(add, options);
  AddCalibrationCommands(add, options);
  AddMemoryCommands(add, options);
  AddFirmwareCommands(add, options);
  AddDoctorCommands(add, options);
  AddSettingsCommands(add, options);
  AddWatchCommands(add, options);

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
