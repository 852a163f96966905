#include "cli/Provision.h"

#include <chrono>

#include "library/Firmware.h"
#include "library/Identity.h"
#include "library/Outcome.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

std::string UtcNow() { return UtcTimeText(std::chrono::system_clock::now()); }

// The steps of one run, each timed on the session's clock.
class Run {
 public:
  Run(Device& device, const Catalogue& catalogue, DeviceRecord& record)
      : device_(device), catalogue_(catalogue), record_(record) {}

  // Runs a step; false when it failed (the record then says which and why).
  template <class F>
  bool Step(const std::string& name, F&& body) {
    const Millis start = device_.clock().Now();
    StepRecord step;
    step.name = name;
    std::string skipped;
    const Outcome outcome = body(skipped);
    step.seconds = static_cast<double>(device_.clock().Now() - start) / 1000.0;
    if (!skipped.empty()) {
      step.result = "skipped";
      step.reason = skipped;
    } else if (outcome.ok()) {
      step.result = "pass";
    } else {
      step.result = "fail";
      step.reason = outcome.refused() ? "the question was answered No" : outcome.reason();
      record_.failedStep = name;
      record_.reason = step.reason;
    }
    record_.steps.push_back(step);
    return step.result != "fail";
  }

  template <class T>
  Outcome Of(const Result<T>& result) const {
    return OutcomeOf(result, catalogue_);
  }

 private:
  Device& device_;
  const Catalogue& catalogue_;
  DeviceRecord& record_;
};

}  // namespace

DeviceRecord Provision(Device& device, const ProvisionPlan& plan, const Catalogue& catalogue,
                       const std::function<bool()>& stop) {
  DeviceRecord record;
  record.start = UtcNow();
  record.port = device.link().SelectedPortId();
  // The backup before the first write names its file in the record.
  const BackupHook keep = device.backup;
  if (keep) {
    device.backup = [&record, keep](std::uint16_t id, const SetupCells& cells) {
      BackupResult result = keep(id, cells);
      if (result.saved && !record.backup) record.backup = result.text;
      return result;
    };
  }

  Run run(device, catalogue, record);
  // Asked before each step but the first: the run ends there, before `next`.
  const auto interrupted = [&](const std::string& next) {
    if (!stop()) return false;
    record.interrupted = true;
    record.failedStep = next;
    record.reason = "interrupted";
    return true;
  };
  const auto noteVersion = [&](std::optional<std::string>& into) {
    if (device.version()) into = FirmwareVersionText(device.version()->firmware);
  };
  // The ID the device holds, as far as its answers and the writes that it confirmed show.
  std::optional<std::uint16_t> idNow;

  const bool ok = [&] {
    if (!run.Step("connect", [&](std::string&) {
          const Result<Connection> connected = device.Connect();
          if (connected) record.idBefore = idNow = connected->deviceId;
          return run.Of(connected);
        }))
      return false;
    noteVersion(record.firmwareBefore);
    if (device.lastReadOut.valid) record.setupBefore = device.lastReadOut.cells;

    if (plan.firmwareFile) {
      if (interrupted("firmware")) return false;
      if (!run.Step("firmware", [&](std::string& skipped) {
            if (plan.firmwareVersion && record.firmwareBefore == *plan.firmwareVersion) {
              skipped = "the device has version " + *plan.firmwareVersion;
              return Outcome::Ok();
            }
            const FirmwareUpdate update = UpdateFirmwareFromFile(device, *plan.firmwareFile);
            if (!update.verdict) return OutcomeOf(update.verdict.failure(), catalogue);
            // The new firmware starts in its operating mode; the next steps need the
            // configuration mode again.
            const Result<Connection> connected = device.Connect();
            if (!connected) return run.Of(connected);
            idNow = connected->deviceId;
            // The device must now run the firmware the recipe names.
            std::optional<std::string> now;
            noteVersion(now);
            if (plan.firmwareVersion && now != *plan.firmwareVersion)
              return Outcome::FailedQuietly(
                  Format(catalogue.Lookup("Das Gerät meldet nach dem Update die Version %s statt %s"),
                         {now.value_or("?"), *plan.firmwareVersion}));
            return Outcome::Ok();
          }))
        return false;
    }
    if (plan.settings) {
      if (interrupted("settings")) return false;
      if (!run.Step("settings", [&](std::string&) { return run.Of(device.Transfer(*plan.settings)); }))
        return false;
    }
    if (plan.id) {
      if (interrupted("id")) return false;
      if (!run.Step("id", [&](std::string&) {
            const Result<IdWritten> written = WriteDeviceId(device, *plan.id);
            // A write that failed may have changed one of the ID's two cells.
            if (written) idNow = *plan.id;
            else idNow.reset();
            return run.Of(written);
          }))
        return false;
    }
    for (const CalibrationCommand* command : plan.calibrate) {
      const std::string name = std::string("calibrate ") + command->name;
      if (interrupted(name)) return false;
      if (!run.Step(name, [&](std::string&) {
            if (!ConfirmCalibration(device, *command)) return Outcome::Refused();
            return run.Of(Calibrate(device, *command, {.confirmed = true}));
          }))
        return false;
    }
    if (plan.verify) {
      if (interrupted("verify")) return false;
      if (!run.Step("verify", [&](std::string&) {
            const Result<VersionInfo> version = device.QueryVersion();
            if (!version) return run.Of(version);
            idNow = version->deviceId;
            const Result<ReadOutData> readOut = device.ReadOut();
            if (!readOut) return run.Of(readOut);
            // The calibrations write cells of the setup themselves (windows, the DAC's ends):
            // after them the recipe's block is no longer what the device should show.
            if (plan.settings && plan.calibrate.empty() && readOut->setup != *plan.settings)
              return Outcome::FailedQuietly("the device's setup is not the recipe's");
            if (plan.id && readOut->live.DeviceId != *plan.id)
              return Outcome::FailedQuietly("the device's ID is " +
                                            std::to_string(readOut->live.DeviceId) + ", not " +
                                            std::to_string(*plan.id));
            return Outcome::Ok();
          }))
        return false;
    }
    if (interrupted("disconnect")) return false;
    return run.Step("disconnect", [&](std::string&) { return run.Of(device.Disconnect()); });
  }();

  record.idAfter = idNow;
  noteVersion(record.firmwareAfter);
  // The last setup the device showed, when it showed one in this run.
  if (record.setupBefore && device.lastReadOut.valid) record.setupAfter = device.lastReadOut.cells;
  device.backup = keep;
  record.pass = ok;
  record.end = UtcNow();
  return record;
}

}  // namespace tq58
