#pragma once
// The window as a client of the device library: it shows the device's log lines in the memo,
// mirrors what the device told us in the labels and the editor, takes input away while the
// device restarts and asks the user the device's questions, exactly as the window always has.
// Every App has one from the start; tq58ctl prints the memo it fills.

#include <cstdint>
#include <optional>
#include <string>

#include "tq58/Events.h"

namespace tq58 {

class App;

class WindowClient final : public DeviceObserver, public QuestionPolicy {
 public:
  explicit WindowClient(App& app) : app_(app) {}

  void OnLog(const LogLine& line) override;
  void OnTrace(const std::string& line) override;
  void OnLogCleared() override;
  void OnBegin(Operation operation) override;
  void OnEnd(Operation operation) override;
  void OnAttempt(Operation operation, int attempt) override;
  void OnProgress(Operation operation, int done, int total) override;
  void OnLock(bool locked) override;
  void OnAdapterOpened(bool open) override;
  void OnWarning() override;
  void OnCalibration(const CalibrationCommand& command, bool running) override;
  void OnAdjustmentStep(const AdjustmentStep& step, int target) override;
  void OnVersion(const Result<VersionInfo>& result) override;
  void OnReadOut(const Result<ReadOutData>& result, const ReadOutOptions& options) override;
  void OnUpdateMode() override;
  void OnProgrammed(const BootloaderRun& run) override;

  // The window asks; the transfer's, the calibrations' and the update's questions only while
  // warnings are on.
  bool Ask(const Question& question) override;

 private:
  // The adjustment's progress in its group's caption and the progress bar, and the controls
  // whose clicks it refuses held meanwhile.
  void AdjustmentBegins();
  void AdjustmentStepStarts(int pulseWidth, int lastStep);
  void ShowAdjustment();
  void AdjustmentEnds();

  App& app_;
  bool connecting_ = false;
  // The adjustment running: its first pulse width (-1 until its first step), its last, the
  // step under way, the last measurement (none: its read-out failed) with its target, and the
  // group's caption before it.
  bool adjusting_ = false;
  int adjustmentStart_ = -1;
  int adjustmentLast_ = 0;
  int adjustmentStep_ = 0;
  bool adjustmentMeasured_ = false;
  std::optional<int> lastMeasurement_;
  int lastTarget_ = 0;
  std::string adjustmentCaption_;
};

// The version labels, the device ID and its edit.
void ShowVersion(App& app, std::uint8_t firmwareVersion, std::uint16_t deviceId,
                 std::uint8_t requiredVersion);

}  // namespace tq58
