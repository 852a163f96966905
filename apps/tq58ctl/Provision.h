#pragma once
// One device through the station's recipe, on a device of its own: connect, the firmware
// (unless it has the recipe's version; after an update the device must report that version),
// the settings transferred and verified, the ID, the
// calibrations, a last read-out that must show the recipe's setup (unless calibrations have
// changed it since) and ID, and the disconnect
// that leaves it in its operating mode. The first step that fails ends the run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Calibration.h"
#include "tq58/Device.h"
#include "station/Recipe.h"
#include "station/Report.h"

namespace tq58 {

struct ProvisionPlan {
  std::optional<std::string> firmwareFile;
  std::optional<std::string> firmwareVersion;  // "1.3": flashed only when the device has another
  std::optional<SetupCells> settings;          // the block the transfer sends
  std::optional<std::uint16_t> id;
  std::vector<const CalibrationCommand*> calibrate;
  bool verify = true;
};

// The run's record (its port, times, steps, backup, pass or fail; idAfter the ID the device
// holds when the run ends, as far as its answers and confirmed writes show). The device's
// questions go to its policy, which the caller has answered beforehand. stop is asked between
// the steps: when it says so, the run ends there as an interrupted failure. The record's
// reasons are English, whatever the client's language: the report is read by scripts and
// other programs, and its reasons read the same from every station. shownReason, when given,
// gets the failure's reason in the catalogue's language, for the client's own line.
DeviceRecord Provision(Device& device, const ProvisionPlan& plan, const Catalogue& catalogue,
                       const std::function<bool()>& stop, std::string* shownReason = nullptr);

}  // namespace tq58
