#include "cli/Ctl.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/MultiPort.h"
#include "version/ProgramVersion.h"
#include "session/BackendOptions.h"
#include "storage/Backups.h"

namespace tq58 {

namespace {

// session: the backend as the command line chose it.
int Run(const Command& command, const std::optional<PortChoice>& several,
        const CtlOptions& options, SessionOptions session, CtlEnvironment& env) {
  session.preferences = env.preferences;
  session.backupDir = BackupFolder(env, options);
  // The log is what tq58ctl prints.
  session.openHintsOnStderr = false;

  Console console(env.in, env.err, env.interactive, options.yes);
  Session s(session);
  Device& device = s.device();
  s.catalogue().UseLanguage(options.language);
  std::ostream& log = options.logToErr ? env.err : env.out;
  // The adapter the window was last left on, unless the command line names one. A script
  // writes only when it says --yes or a person answered, whatever the window's warnings switch.
  device.link().SelectPort(
      options.port.value_or(static_cast<std::uint32_t>(s.preferences().ReadInteger("ComPort").value_or(1))));
  device.withoutBackup = options.noBackup ? WithoutBackup::Write : WithoutBackup::Refuse;
  device.link().SetTraceEnabled(options.trace);
  if (several) {
    const int status = RunOnPorts(command, *several, options, s, console, env);
    if (env.inspect) env.inspect(s);
    return status;
  }

  JsonOut json;
  CtlContext context{s, device, s.catalogue(), console, env, options, json, log};
  const int status = command(context);
  if (options.json) {
    if (status != ExitOk && !json.hasError())
      json.Error(status == ExitUsage ? "usage" : "failed", "exit status " + std::to_string(status));
    if (!json.streamed() || json.hasError()) env.out << json.Print();
  }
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

int ExitStatus(const Outcome& outcome, CtlContext& c) {
  if (outcome.failed()) c.json.Error("failed", outcome.reason());
  if (outcome.refused()) c.json.Error("refused", "the question was answered No");
  return ExitStatus(outcome, c.env);
}

int ExitStatus(const Failure& failure, CtlContext& c) {
  const std::string reason = Render(failure.reason, c.catalogue);
  c.json.Error(FailureKindName(failure.kind), reason);
  if (failure.kind == Failure::Kind::Refused) return ExitFailed;
  return ExitStatus(failure.logged ? Outcome::Failed(reason) : Outcome::FailedQuietly(reason),
                    c.env);
}

int RunCtl(const std::vector<std::string>& args, CtlEnvironment& env) {
  CLI::App cli{"Configures the TQ58 sensor through its USB serial adapter, without a window.",
               "tq58ctl"};
  cli.set_version_flag("--version", "tq58ctl " + std::string(ProgramVersionText));
  // Options are --name everywhere: on Windows CLI11 would also take "/name" for one, and a
  // rooted path such as /firmware/TQ58.hex with it. (Set before the sub-commands, which
  // inherit it.)
  cli.allow_windows_style_options(false);
  cli.require_subcommand(0, 1);
  CtlOptions options;
  const BackendOptions backend(
      cli, "simulated adapters (by default two, port IDs 1 and 2), each with a simulated TQ58");
  std::string portText;
  cli.add_option("--port", portText,
                 "the adapter's port ID (default: the stored one, 1); several (1,2,5) or all: "
                 "the command runs on each at once")
      ->type_name("ID[,ID...]|all");
  cli.add_flag("--yes", options.yes, "answer Yes to every confirmation");
  cli.add_flag("--no-backup", options.noBackup,
               "write even when the device's setup cannot be backed up first (default: refuse)");
  cli.add_flag("--trace", options.trace, "the frame trace in the log, as the service console");
  cli.add_option("--lang", options.language,
                 "the language of the log and the questions: en (default, as the window) or de")
      ->type_name("LANG")
      ->check(CLI::IsMember({"en", "de"}));

  Command command;
  std::string commandName;
  const AddCommand add = [&cli, &command, &commandName, &options](const char* name,
                                                                  const char* help, Command run) {
    CLI::App* sub = cli.add_subcommand(name, help);
    sub->callback([&command, &commandName, run, name] {
      command = run;
      commandName = name;
    });
    sub->add_flag("--json", options.json,
                  "one JSON object with the command's result on the output (the log goes to "
                  "stderr)")
        ->each([&options](const std::string&) { options.logToErr = true; });
    return sub;
  };
  AddDeviceCommands(add, options);
  AddCalibrationCommands(add, options);
  AddMemoryCommands(add, options);
  AddFirmwareCommands(add, options);
  AddDoctorCommands(add, options);
  AddSettingsCommands(add, options);
  AddWatchCommands(add, options);
  AddStationCommands(add, options);
  AddRecordsCommands(add, options);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e, env.out, env.err);
    return code == 0 ? ExitOk : ExitUsage;
  }

  const BackendChoice choice = backend.Choose();
  if (choice.status == BackendChoice::Status::FaultHelp) {
    env.out << SimFaultHelp();
    return ExitOk;
  }
  if (choice.status == BackendChoice::Status::NeedsSimulate) {
    env.err << "tq58ctl: " << choice.error << "\n";
    return ExitUsage;
  }
  if (!command) {
    env.err << "tq58ctl: a command is required\n" << cli.help();
    return ExitUsage;
  }
  // A fault not understood is reported once a command is there to run.
  if (choice.status == BackendChoice::Status::BadFault) {
    env.err << "tq58ctl: " << choice.error << "\n";
    return ExitUsage;
  }
  std::optional<PortChoice> several;
  if (!portText.empty()) {
    std::string error;
    const std::optional<PortChoice> ports = ParsePortChoice(portText, error);
    if (!ports) {
      env.err << "tq58ctl: " << error << "\n";
      return ExitUsage;
    }
    if (commandName == "station") {
      // The station runs each adapter it is given on a device of its own.
      if (!ports->all) options.ports = ports->ids;
    } else if (ports->several()) {
      if (!RunsOnSeveralPorts(commandName)) {
        env.err << "tq58ctl: " << commandName << " runs on one adapter: give --port one port ID\n";
        return ExitUsage;
      }
      several = ports;
    } else {
      options.port = ports->ids.front();
    }
  }
  options.simulate = choice.session.simulate;
  return Run(command, several, options, choice.session, env);
}

}  // namespace tq58
