#include "tq58ctl/MultiPort.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <thread>

#include "tq58ctl/PrefixedLines.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {

// A port ID in decimal, 1 or more; nothing for anything else.
std::optional<std::uint32_t> PortIdOf(std::string_view text) {
  std::uint32_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

// What became of one adapter's run.
struct PortRun {
  std::uint32_t portId = 0;
  int status = ExitOk;
  std::optional<std::uint16_t> deviceId;
  std::string reason;
  std::string json;  // with --json, the command's object
  Millis endedAt = 0;  // on the session's clock, with the adapter closed
};

// What the device last told of its ID: its version, its read-out, or the connect alone (the
// commands that read no more, such as counter and cells).
std::optional<std::uint16_t> DeviceIdOf(const Device& device) {
  if (device.version()) return device.version()->deviceId;
  if (device.ReadOutOfSelectedDevice()) return device.lastReadOut.deviceId;
  return device.connectedId();
}

void RunOne(const Command& command, const CtlOptions& options, Session& session, Console& console,
            CtlEnvironment& env, Device& device, PortRun& run) {
  const std::string prefix = "[" + std::to_string(run.portId) + "] ";
  PrefixedStream out(env.out, console.outputLock(), prefix);
  PrefixedStream err(env.err, console.outputLock(), prefix);
  CtlEnvironment own{env.in, out, err, env.interactive, env.preferences, env.backupDir, nullptr};
  JsonOut json;
  std::ostream& log = options.logToErr ? static_cast<std::ostream&>(err) : out;
  CtlContext context{session, device, session.catalogue(), console, own, options, json, log};
  run.status = command(context);
  run.deviceId = DeviceIdOf(device);
  if (run.status != ExitOk) {
    run.reason = json.hasError() ? json.errorReason()
                                 : Format(session.catalogue().Lookup("Exit-Status %d"),
                                          {static_cast<long long>(run.status)});
    if (options.json && !json.hasError())
      json.Error(run.status == ExitUsage ? "usage" : "failed", run.reason);
  }
  if (options.json) {
    json.Number("portId", run.portId);
    run.json = json.PrintLine();
  }
}

}  // namespace

std::optional<PortChoice> ParsePortChoice(std::string_view text, std::string& error) {
  PortChoice choice;
  if (text == "all") {
    choice.all = true;
    return choice;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item(text.substr(start, comma - start));
    const std::optional<std::uint32_t> id = PortIdOf(item);
    if (!id) {
      error = "--port: '" + item + "' is not a port ID (1 or more), a list of them (1,2,5) or all";
      return std::nullopt;
    }
    const std::uint32_t portId = *id;
    if (std::find(choice.ids.begin(), choice.ids.end(), portId) == choice.ids.end())
      choice.ids.push_back(portId);
    start = comma + 1;
  }
  return choice;
}

bool RunsOnSeveralPorts(std::string_view command) {
  static constexpr std::string_view Commands[] = {
      "connect", "read", "version", "disconnect", "calibrate", "adjust", "cells",
      "poke",    "counter", "send", "diff",        "flash",     "id"};
  return std::find(std::begin(Commands), std::end(Commands), command) != std::end(Commands);
}

int RunOnPorts(const Command& command, const PortChoice& choice, const CtlOptions& options,
               Session& session, Console& console, CtlEnvironment& env) {
  std::vector<std::uint32_t> ids = choice.ids;
  if (choice.all) ids = session.device().ports().List(255);
  std::ostream& log = options.logToErr ? env.err : env.out;
  const Catalogue& catalogue = session.catalogue();
  if (ids.empty()) {
    const std::string none = catalogue.Lookup("kein Adapter gefunden");
    env.err << "tq58ctl: " << none << "\n";
    if (options.json) {
      JsonOut json;
      json.Error("no-adapter", none);
      env.out << json.Print();
    }
    return ExitFailed;
  }

  console.AnswerOnceForAll();
  std::vector<PortRun> runs(ids.size());
  std::vector<std::unique_ptr<Device>> devices;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    runs[i].portId = ids[i];
    devices.push_back(session.NewDevice(ids[i]));
    devices.back()->withoutBackup = session.device().withoutBackup;
    devices.back()->SetTraceEnabled(session.device().TraceEnabled());
  }
  {
    std::vector<std::jthread> threads;
    const Millis start = session.clock().Now();
    for (std::size_t i = 0; i < ids.size(); ++i)
      threads.emplace_back([&, i, start] {
        const ClockThread time(session.clock(), start);
        RunOne(command, options, session, console, env, *devices[i], runs[i]);
        // Each adapter closes on its own device's thread: the drain and the pause before a
        // close run side by side, not one after the other at the end.
        devices[i]->ClosePort();
        runs[i].endedAt = session.clock().Now();
      });
  }
  // The runs are over when the last one is: on virtual time the waiting moves the clock to it
  // (real time has passed already).
  Millis ended = session.clock().Now();
  for (const PortRun& run : runs) ended = std::max(ended, run.endedAt);
  session.clock().SleepUntil(ended);

  int status = ExitOk;
  for (const PortRun& run : runs) {
    status = std::max(status, run.status);
    if (options.json) env.out << run.json << std::flush;
  }
  // The summary: port ID, device ID, OK (the same word in every language) or the reason.
  for (const PortRun& run : runs) {
    log << Format(catalogue.Lookup("Port %lu: Gerät %s: %s"),
                  {static_cast<long long>(run.portId),
                   run.deviceId ? std::to_string(*run.deviceId) : std::string("-"),
                   run.status == ExitOk ? std::string("OK") : run.reason})
        << '\n';
  }
  log << std::flush;
  return status;
}

}  // namespace tq58
