#pragma once
// The device's six calibration functions and the automatic adjustment of the transmitter pulse
// width towards a target measurement.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/App.h"
#include "app/Outcome.h"
#include "link/Protocol.h"

namespace tq58 {

// One row of the calibration command table: the button that runs it, the device function and
// the texts of the run.
struct CalibrationCommand {
  const char* name;  // the command line's name: W1, W2, W3, DAC_MIN, DAC_MAX, REF
  const char* button;
  const DeviceCommand& device;  // the device function: its frame and acknowledgement
  const char* confirmation;
  const char* startLine;
  const char* failureLine;
};

std::span<const CalibrationCommand> CalibrationCommands();
// The row of this name (case as written), or nullptr.
const CalibrationCommand* FindCalibrationCommand(std::string_view name);

// Ok when the device acknowledged with the function code (the read-out after it reports on its
// own); Refused when the user said No. `confirmed`: the caller has asked already (the command
// line asks before it restarts the device).
Outcome RunCalibrationCommand(App& app, const CalibrationCommand& command, bool confirmed = false);
// The row's question while WarningsEnabled; true without a question otherwise.
bool ConfirmCalibration(App& app, const CalibrationCommand& command);
void bbAbgleich1Click(App& app);
void bbAbgleich2Click(App& app);
void bbAbgleich3Click(App& app);
void bbDAC_MinClick(App& app);
void bbDAC_MaxClick(App& app);
void bbAbgleichRefClick(App& app);

// The settling pause for the averaging item selected (-1: none).
Millis SettlingPause(int zyklenIndex);

// Raises the pulse width from `start` until the measurement reaches the target. Without a
// target, the window's udZielwert is read after every step. Ok when the target was reached.
Outcome RunAutoAdjustment(App& app, int start, std::optional<int> target = std::nullopt);
void bbAbgleichClick(App& app);

}  // namespace tq58
