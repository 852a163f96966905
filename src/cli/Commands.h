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

#include "app/App.h"
#include "app/Outcome.h"
#include "cli/Ctl.h"

namespace tq58 {

// The options before the command.
struct CtlOptions {
  // --simulate, as the backend options chose it (session/BackendOptions.h).
  bool simulate = false;
  std::optional<std::uint32_t> port;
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
};

struct CtlContext {
  App& app;
  CtlEnvironment& env;
  const CtlOptions& options;
};

// A command's run: its exit status (ExitOk, ExitFailed, ExitUsage).
using Command = std::function<int(CtlContext&)>;
// Adds a sub-command; its own options go on the CLI::App it returns.
using AddCommand = std::function<CLI::App*(const char* name, const char* help, Command run)>;

// The exit status of an operation's outcome; a failure the log does not show is said on the
// error stream.
int ExitStatus(const Outcome& outcome, CtlEnvironment& env);
// The folder of the backups before a write, of simulated devices with --simulate.
std::filesystem::path BackupFolder(const CtlEnvironment& env, const CtlOptions& options);

void AddDeviceCommands(const AddCommand& add, CtlOptions& options);
void AddCalibrationCommands(const AddCommand& add, CtlOptions& options);
void AddMemoryCommands(const AddCommand& add, CtlOptions& options);
void AddFirmwareCommands(const AddCommand& add, CtlOptions& options);
void AddDoctorCommands(const AddCommand& add, CtlOptions& options);
void AddSettingsCommands(const AddCommand& add, CtlOptions& options);
void AddWatchCommands(const AddCommand& add, CtlOptions& options);

}  // namespace tq58
