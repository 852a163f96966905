#pragma once
// The sub-commands of tq58ctl. Each subsystem adds its own in a file of its own
// (DeviceCommands.cpp, ...), through AddCommand; Ctl.cpp parses and runs them.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tq58ctl/Console.h"
#include "tq58ctl/Ctl.h"
#include "tq58ctl/JsonOut.h"
#include "tq58/Device.h"
#include "tq58/Outcome.h"
#include "tq58/Result.h"
#include "tq58/Gettext.h"

namespace tq58 {

// The options before the command.
struct CtlOptions {
  // --simulate, as the backend options chose it (session/BackendOptions.h).
  bool simulate = false;
  std::optional<std::uint32_t> port;
  // --port as given, for a command that picks its adapters itself (the station): the port IDs
  // named; empty when --port was not given or said "all".
  std::vector<std::uint32_t> ports;
  bool yes = false;
  // A write whose backup cannot be made goes ahead (otherwise it is refused).
  bool noBackup = false;
  bool trace = false;
  // The language of the log lines and questions: "en", as the window, or "de", the program's
  // own texts.
  std::string language = "en";
  // Set by a command: the log goes to the error stream, so that the output is the command's
  // own (a JSON object, say).
  bool logToErr = false;
  // --json, which every command takes: one JSON object on the output (see JsonOut).
  bool json = false;
};

struct CtlContext {
  Session& session;
  // The session's device and catalogue (its language chosen by --lang), and the console that
  // answers the device's questions.
  Device& device;
  const Catalogue& catalogue;
  Console& console;
  CtlEnvironment& env;
  const CtlOptions& options;
  // The command's typed result, printed at its end with --json.
  JsonOut& json;
  // Where the log goes: the output, or the error stream when the output is the command's own.
  std::ostream& log;
};

// A command's run: its exit status (ExitOk, ExitFailed, ExitUsage).
using Command = std::function<int(CtlContext&)>;
// Adds a sub-command; its own options go on the CLI::App it returns.
using AddCommand = std::function<CLI::App*(const char* name, const char* help, Command run)>;

// A command line or an input that cannot be used: the message on the error stream and in the
// JSON object (kind usage); ExitUsage.
int UsageError(CtlContext& c, const std::string& message);
// The exit status of an operation's outcome; a failure the log does not show is said on the
// error stream.
int ExitStatus(const Outcome& outcome, CtlEnvironment& env);
// The same, the failure also said in the command's JSON object.
int ExitStatus(const Outcome& outcome, CtlContext& c);
// A library result's exit status; a failure goes into the JSON object with its kind.
int ExitStatus(const Failure& failure, CtlContext& c);
template <class T>
int ExitStatus(const Result<T>& result, CtlContext& c) {
  return result.ok() ? ExitOk : ExitStatus(result.failure(), c);
}
// The folder of the backups before a write, of simulated devices with --simulate.
std::filesystem::path BackupFolder(const CtlEnvironment& env, const CtlOptions& options);

void AddDeviceCommands(const AddCommand& add, CtlOptions& options);
void AddCalibrationCommands(const AddCommand& add, CtlOptions& options);
void AddMemoryCommands(const AddCommand& add, CtlOptions& options);
void AddFirmwareCommands(const AddCommand& add, CtlOptions& options);
void AddDoctorCommands(const AddCommand& add, CtlOptions& options);
void AddSettingsCommands(const AddCommand& add, CtlOptions& options);
void AddWatchCommands(const AddCommand& add, CtlOptions& options);
void AddStationCommands(const AddCommand& add, CtlOptions& options);
void AddRecordsCommands(const AddCommand& add, CtlOptions& options);

}  // namespace tq58
