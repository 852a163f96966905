#pragma once
// The device's six calibration functions and the automatic adjustment of the transmitter pulse
// width towards a target measurement, on a Device: what the device acknowledged and measured
// comes back as a typed result, the rest as the device's events.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tq58/Device.h"
#include "tq58/Outcome.h"
#include "tq58/Result.h"
#include "tq58/Types.h"
#include "tq58/Clock.h"
#include "../../link/Protocol.h"

namespace tq58 {

// One row of the calibration command table: the button that runs it, the device function and
// the texts of the run (message identifiers).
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
// The rows the adjustment runs at its end.
const CalibrationCommand& DacMaxCalibration();
const CalibrationCommand& ReferenceCalibration();

// The row's question (Question::Kind::Calibration), as the device's policy is asked it.
Question CalibrationQuestion(const CalibrationCommand& command);
// Asks the device's policy; true when it said Yes.
bool ConfirmCalibration(Device& device, const CalibrationCommand& command);

// What a calibration function brought: the device's acknowledgement (the function code), and
// the read-out after the device has measured, which shows what the calibration changed (none
// when that read-out failed: the calibration itself was acknowledged all the same).
struct Calibrated {
  std::uint8_t acknowledgement = 0;
  std::optional<ReadOutData> readOut;
};

struct CalibrationOptions {
  // The caller has asked already (the command line asks before it restarts the device).
  bool confirmed = false;
};

// Asks (unless confirmed), keeps the setup before the write, sends the function and reads the
// device out after its pause. Refused when the policy said No; NoAdapter when no adapter could
// be opened (not logged: the hint is); NotBackedUp when the setup could not be kept; NoAnswer,
// WrongAnswer or AdapterLost when the device did not acknowledge with the function code (the
// row's failure line logged, a warning given); a WrongAnswer's byte comes with it
// (Result::learned).
Result<Calibrated> Calibrate(Device& device, const CalibrationCommand& command,
                             CalibrationOptions options = {});

// The adjustment's pulse width: its cell, and its last step, one beyond the editor's range.
// The device takes it, and a sensor that needs the widest pulse is only found there.
int AdjustmentPulseWidthCell();
int AdjustmentLastStep();

// The settling pause for the averaging item selected (-1: none).
Millis SettlingPause(int averagingIndex);

// The answers to the questions of the two calibrations that end an adjustment.
struct AdjustmentAnswers {
  bool dacMax = false;
  bool reference = false;
};
// Asks both, the DAC maximum first, as the device's policy is asked them.
AdjustmentAnswers AskAdjustmentQuestions(Device& device);

struct AdjustmentOptions {
  // The first pulse width; above AdjustmentLastStep() no step is made.
  int start = 0;
  // The measurement to reach, and the averaging item whose settling pause each step waits.
  int target = 0;
  int averaging = -1;
  // A client whose user may change the target or the averaging while the adjustment runs (a
  // window's edits) gives them here: they are read whenever they are needed, instead of the
  // two above.
  std::function<int()> targetNow = {};
  std::function<int()> averagingNow = {};
  // The calibrations' answers, when the client asked them before anything was written (the
  // command line does): each applies where its calibration falls, and nothing is asked during
  // the run. Without them each calibration asks as it comes, as the window's do.
  std::optional<AdjustmentAnswers> answered = std::nullopt;
};

// One pulse width tried.
struct AdjustmentStep {
  int pulseWidth = 0;
  // The measurement the read-out after the settling pause brought; none when that read-out
  // failed (then nothing was measured, and the step cannot have reached the target).
  std::optional<int> measured;
};

struct Adjusted {
  std::vector<AdjustmentStep> steps;
  bool reached = false;
  // The pulse width the device was left with: the step that reached the target, else the last
  // one tried (none when no step was made).
  std::optional<int> pulseWidth;
  // The measurement of the read-out that ends the adjustment, after the reference calibration
  // (none when it failed).
  std::optional<int> measured;
  // The calibrations of its end: DAC max once the target was reached, the reference always.
  // Each asks as a calibration does; a refusal is the user's choice, a failure is the device's.
  std::optional<Result<Calibrated>> dacMax;
  std::optional<Result<Calibrated>> reference;
};

// Raises the pulse width from options.start, one step at a time (the progress of
// Operation::Adjustment: done is the pulse width tried, total the last step), until the
// measurement reaches the target; then the DAC max calibration, and in every case the
// reference calibration and a quiet read-out. One backup before the first write covers the
// calibrations it runs. Failed (NotBackedUp, Refused) only when the setup could not be kept
// and nothing was written; everything else, whether the target was reached included, is in
// Adjusted.
Result<Adjusted> Adjust(Device& device, const AdjustmentOptions& options);
// What an adjustment came to: its failure, else the first thing that went wrong in its run: no
// step at all (a failure the log does not show), the target not reached, then a calibration of
// the end that the device did not acknowledge (one the user declined is the user's choice).
Outcome AdjustmentOutcome(const Result<Adjusted>& result, const Catalogue& catalogue);

// Held by an operation that runs other writing operations in turn (the adjustment ends with
// two calibrations): its own backup covers theirs.
class DeviceBackupCover {
 public:
  explicit DeviceBackupCover(Device& device) : device_(device), outer_(device.setupBackedUp) {
    device.setupBackedUp = true;
  }
  ~DeviceBackupCover() { device_.setupBackedUp = outer_; }
  DeviceBackupCover(const DeviceBackupCover&) = delete;
  DeviceBackupCover& operator=(const DeviceBackupCover&) = delete;

 private:
  Device& device_;
  bool outer_;
};

}  // namespace tq58
