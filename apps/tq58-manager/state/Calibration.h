#pragma once
// The window's side of the device's six calibration functions and of the automatic adjustment
// of the transmitter pulse width towards a target measurement. The wire work, the calibration
// command table and the settling pause are the device library's (tq58/Calibration.h); the
// window mirrors them through its WindowClient.

#include <optional>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "tq58/Calibration.h"

namespace tq58 {

// Ok when the device acknowledged with the function code (the read-out after it reports on its
// own); Refused when the user said No. `confirmed`: the caller has asked already (the command
// line asks before it restarts the device).
Outcome RunCalibrationCommand(App& app, const CalibrationCommand& command, bool confirmed = false);
void bbAbgleich1Click(App& app);
void bbAbgleich2Click(App& app);
void bbAbgleich3Click(App& app);
void bbDAC_MinClick(App& app);
void bbDAC_MaxClick(App& app);
void bbAbgleichRefClick(App& app);

// The adjustment as the window runs it: the averaging as the editor shows it, the target as
// given or, without one, as the editor shows it at each step.
AdjustmentOptions WindowAdjustment(App& app, int start, std::optional<int> target);

// Raises the pulse width from `start` until the measurement reaches the target. Without a
// target, the window's udZielwert is read after every step; the settling pause follows the
// window's averaging (cbZyklen) as it is at each pause. Ok when the target was reached and the
// device acknowledged the calibrations of the end that the user let run.
Outcome RunAutoAdjustment(App& app, int start, std::optional<int> target = std::nullopt);
void bbAbgleichClick(App& app);

}  // namespace tq58
