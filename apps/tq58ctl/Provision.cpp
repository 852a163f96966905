#include "tq58ctl/Provision.h"

#include <chrono>

#include "tq58/Connection.h"
#include "tq58/Firmware.h"
#include "tq58/Format.h"
#include "tq58/Identity.h"
#include "tq58/Outcome.h"
#include "tq58/ReadOut.h"
#include "tq58/Transfer.h"

namespace tq58 {

namespace {

std::string UtcNow() { return UtcTimeText(std::chrono::system_clock::now()); }

// How a step ended: done, or failed with its reason as an identifier and its arguments, said
// in English in the record and in the client's language on the screen.
struct StepEnd {
  std::optional<LogLine> failure;

  static StepEnd Ok() { return {}; }
  static StepEnd Failed(LogLine reason) { return {std::move(reason)}; }
  static StepEnd Refused() { return Failed(LogLine::Msg("die Frage wurde mit Nein beantwortet")); }
  static StepEnd Of(const Failure& failure) {
    return failure.kind == Failure::Kind::Refused ? Refused() : Failed(failure.reason);
  }
  template <class T>
  static StepEnd Of(const Result<T>& result) {
    return result.ok() ? Ok() : Of(result.failure());
  }
};

// The steps of one run, each timed on the session's clock.
class Run {
 public:
  Run(Device& device, const Catalogue& shown, DeviceRecord& record, std::string& shownReason)
      : device_(device), shown_(shown), record_(record), shownReason_(shownReason) {}

  // Runs a step; false when it failed (the record then says which and why).
  template <class F>
  bool Step(const std::string& name, F&& body) {
    const Millis start = device_.clock().Now();
    StepRecord step;
    step.name = name;
    std::optional<LogLine> skipped;
    const StepEnd end = body(skipped);
    step.seconds = static_cast<double>(device_.clock().Now() - start) / 1000.0;
    if (skipped) {
      step.result = "skipped";
      step.reason = Render(*skipped, BuiltInEnglish());
    } else if (!end.failure) {
      step.result = "pass";
    } else {
      step.result = "fail";
      step.reason = Render(*end.failure, BuiltInEnglish());
      record_.failedStep = name;
      record_.reason = step.reason;
      shownReason_ = Render(*end.failure, shown_);
    }
    record_.steps.push_back(step);
    return step.result != "fail";
  }

  // The run ends before `next`: the record names it.
  void Interrupted(const std::string& next) {
    const LogLine reason = LogLine::Msg("unterbrochen");
    record_.interrupted = true;
    record_.failedStep = next;
    record_.reason = Render(reason, BuiltInEnglish());
    shownReason_ = Render(reason, shown_);
  }

 private:
  Device& device_;
  const Catalogue& shown_;
  DeviceRecord& record_;
  std::string& shownReason_;
};

}  // namespace

DeviceRecord Provision(Device& device, const ProvisionPlan& plan, const Catalogue& catalogue,
                       const std::function<bool()>& stop, std::string* shownReason) {
  std::string shown;
  DeviceRecord record;
  record.start = UtcNow();
  record.port = device.SelectedPortId();
  // The backup before the first write names its file in the record.
  const BackupHook keep = device.backup;
  if (keep) {
    device.backup = [&record, keep](std::uint16_t id, const SetupCells& cells) {
      BackupResult result = keep(id, cells);
      if (result.saved && !record.backup) record.backup = result.text;
      return result;
    };
  }

  Run run(device, catalogue, record, shown);
  // Asked before each step but the first: the run ends there, before `next`.
  const auto interrupted = [&](const std::string& next) {
    if (!stop()) return false;
    run.Interrupted(next);
    return true;
  };
  const auto noteVersion = [&](std::optional<std::string>& into) {
    if (device.version()) into = FirmwareVersionText(device.version()->firmware);
  };
  // The ID the device holds, as far as its answers and the writes that it confirmed show.
  std::optional<std::uint16_t> idNow;

  const bool ok = [&] {
    if (!run.Step("connect", [&](std::optional<LogLine>&) {
          const Result<Connection> connected = Connect(device);
          if (connected) record.idBefore = idNow = connected->deviceId;
          return StepEnd::Of(connected);
        }))
      return false;
    noteVersion(record.firmwareBefore);
    if (device.lastReadOut.valid) record.setupBefore = device.lastReadOut.cells;

    if (plan.firmwareFile) {
      if (interrupted("firmware")) return false;
      if (!run.Step("firmware", [&](std::optional<LogLine>& skipped) {
            if (plan.firmwareVersion && record.firmwareBefore == *plan.firmwareVersion) {
              skipped = LogLine::Msg("das Gerät hat die Version %s", {*plan.firmwareVersion});
              return StepEnd::Ok();
            }
            const FirmwareUpdate update = UpdateFirmwareFromFile(device, *plan.firmwareFile);
            if (!update.verdict) return StepEnd::Of(update.verdict.failure());
            // The new firmware starts in its operating mode; the next steps need the
            // configuration mode again.
            const Result<Connection> connected = Connect(device);
            if (!connected) return StepEnd::Of(connected);
            idNow = connected->deviceId;
            // The device must now run the firmware the recipe names.
            std::optional<std::string> now;
            noteVersion(now);
            if (plan.firmwareVersion && now != *plan.firmwareVersion)
              return StepEnd::Failed(
                  LogLine::Msg("Das Gerät meldet nach dem Update die Version %s statt %s",
                               {now.value_or("?"), *plan.firmwareVersion}));
            return StepEnd::Ok();
          }))
        return false;
    }
    if (plan.settings) {
      if (interrupted("settings")) return false;
      if (!run.Step("settings", [&](std::optional<LogLine>&) {
            return StepEnd::Of(Transfer(device, *plan.settings));
          }))
        return false;
    }
    if (plan.id) {
      if (interrupted("id")) return false;
      if (!run.Step("id", [&](std::optional<LogLine>&) {
            const Result<IdWritten> written = WriteDeviceId(device, *plan.id);
            // A write that failed may have changed one of the ID's two cells.
            if (written) idNow = *plan.id;
            else idNow.reset();
            return StepEnd::Of(written);
          }))
        return false;
    }
    for (const CalibrationCommand* command : plan.calibrate) {
      const std::string name = std::string("calibrate ") + command->name;
      if (interrupted(name)) return false;
      if (!run.Step(name, [&](std::optional<LogLine>&) {
            if (!ConfirmCalibration(device, *command)) return StepEnd::Refused();
            return StepEnd::Of(Calibrate(device, *command, {.confirmed = true}));
          }))
        return false;
    }
    if (plan.verify) {
      if (interrupted("verify")) return false;
      if (!run.Step("verify", [&](std::optional<LogLine>&) {
            const Result<VersionInfo> version = QueryVersion(device);
            if (!version) return StepEnd::Of(version);
            idNow = version->deviceId;
            const Result<ReadOutData> readOut = ReadOut(device);
            if (!readOut) return StepEnd::Of(readOut);
            // The calibrations write cells of the setup themselves (windows, the DAC's ends):
            // after them the recipe's block is no longer what the device should show.
            if (plan.settings && plan.calibrate.empty() && readOut->setup != *plan.settings)
              return StepEnd::Failed(
                  LogLine::Msg("die Einstellungen des Geräts sind nicht die des Rezepts"));
            if (plan.id && readOut->live.DeviceId != *plan.id)
              return StepEnd::Failed(LogLine::Msg("die ID des Geräts ist %d, nicht %d",
                                                  {static_cast<long long>(readOut->live.DeviceId),
                                                   static_cast<long long>(*plan.id)}));
            return StepEnd::Ok();
          }))
        return false;
    }
    if (interrupted("disconnect")) return false;
    return run.Step("disconnect",
                    [&](std::optional<LogLine>&) { return StepEnd::Of(Disconnect(device)); });
  }();

  record.idAfter = idNow;
  noteVersion(record.firmwareAfter);
  // The last setup the device showed, when it showed one in this run.
  if (record.setupBefore && device.lastReadOut.valid) record.setupAfter = device.lastReadOut.cells;
  device.backup = keep;
  record.pass = ok;
  record.end = UtcNow();
  if (shownReason) *shownReason = shown;
  return record;
}

}  // namespace tq58
