#include "tq58ctl/Ctl.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#include "tq58ctl/Commands.h"
#include "tq58ctl/Console.h"
#include "tq58ctl/MultiPort.h"
#include "version/ProgramVersion.h"
#include "session/BackendOptions.h"
#include "tq58/Format.h"
#include "storage/Backups.h"

namespace tq58 {

namespace {

// --json among the arguments, before a "--" that ends the options.
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--json") return true;
  }
  return false;
}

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
  device.SelectPort(options.port.value_or(
      static_cast<std::uint32_t>(s.preferences().ReadInteger("ComPort").value_or(1))));
  device.withoutBackup = options.noBackup ? WithoutBackup::Write : WithoutBackup::Refuse;
  device.SetTraceEnabled(options.trace);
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
      json.Error(status == ExitUsage ? "usage" : "failed",
                 Format(s.catalogue().Lookup("Exit-Status %d"), {static_cast<long long>(status)}));
    // A stream of objects is JSON Lines to its end: its error is a line as well.
    if (json.streamed() && json.hasError()) env.out << json.PrintLine();
    if (!json.streamed()) env.out << json.Print();
  }
  if (env.inspect) env.inspect(s);
  return status;
}

}  // namespace

std::filesystem::path BackupFolder(const CtlEnvironment& env, const CtlOptions& options) {
  return env.backupDir.value_or(DefaultBackupDirectory(options.simulate));
}

int UsageError(CtlContext& c, const std::string& message) {
  c.env.err << "tq58ctl: " << message << "\n";
  c.json.Error("usage", message);
  return ExitUsage;
}

int ExitStatus(const Outcome& outcome, CtlEnvironment& env) {
  if (outcome.failed() && !outcome.logged()) env.err << "tq58ctl: " << outcome.reason() << "\n";
  return outcome.ok() ? ExitOk : ExitFailed;
}

int ExitStatus(const Outcome& outcome, CtlContext& c) {
  if (outcome.failed()) c.json.Error("failed", outcome.reason());
  if (outcome.refused())
    c.json.Error("refused", c.catalogue.Lookup("die Frage wurde mit Nein beantwortet"));
  return ExitStatus(outcome, c.env);
}

int ExitStatus(const Failure& failure, CtlContext& c) {
  // A question answered No, said as every refusal is.
  if (failure.kind == Failure::Kind::Refused) return ExitStatus(Outcome::Refused(), c);
  const std::string reason = Render(failure.reason, c.catalogue);
  // The failure's detail below its line, in the log and in the error.
  std::vector<std::string> detail;
  for (const LogLine& line : failure.detail) detail.push_back(Render(line, c.catalogue));
  for (const std::string& line : detail) c.log << line << '\n';
  c.log << std::flush;
  c.json.Error(FailureKindName(failure.kind), reason, detail);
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

  // A command line that cannot be run says why on the error stream and, when it asks for JSON
  // (even one that could not be parsed to its end), in one object of kind usage on the output.
  const bool json = AsksForJson(args);
  // The texts of a command line that does not come to a session, in the language --lang chose
  // (English when it could not be read).
  Catalogue texts(FindCatalogue(DefaultLocaleDirs()));
  const auto usage = [&env, json](const std::string& message) {
    if (json) {
      JsonOut object;
      object.Error("usage", message);
      env.out << object.Print();
    }
    return ExitUsage;
  };
  const auto unusable = [&env, &usage](const std::string& message) {
    env.err << "tq58ctl: " << message << "\n";
    return usage(message);
  };

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e, env.out, env.err);
    return code == 0 ? ExitOk : usage(e.what());
  }
  texts.UseLanguage(options.language);

  const BackendChoice choice = backend.Choose();
  if (choice.status == BackendChoice::Status::FaultHelp) {
    env.out << SimFaultHelp();
    return ExitOk;
  }
  if (choice.status == BackendChoice::Status::NeedsSimulate) return unusable(choice.error);
  if (!command) {
    const std::string required = texts.Lookup("ein Befehl ist nötig");
    env.err << "tq58ctl: " << required << "\n" << cli.help();
    return usage(required);
  }
  // A fault not understood is reported once a command is there to run.
  if (choice.status == BackendChoice::Status::BadFault) return unusable(choice.error);
  std::optional<PortChoice> several;
  if (!portText.empty()) {
    std::string error;
    const std::optional<PortChoice> ports = ParsePortChoice(portText, error);
    if (!ports) return unusable(error);
    if (commandName == "station") {
      // The station runs each adapter it is given on a device of its own.
      if (!ports->all) options.ports = ports->ids;
    } else if (ports->several()) {
      if (!RunsOnSeveralPorts(commandName)) {
        return unusable(Format(
            texts.Lookup("%s läuft auf einem Adapter: --port eine Port-ID geben"), {commandName}));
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
