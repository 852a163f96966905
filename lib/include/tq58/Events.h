#pragma once
// What the device library tells its clients while it works: log lines as message identifiers
// with their arguments (each client translates them), the frame trace, progress, questions,
// and the moments a window mirrors (an operation begins and ends, an attempt starts, the log is
// cleared, the window is locked during a restart). Any number of observers may listen; a
// question goes to the one policy the client installed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tq58/LogLine.h"
#include "tq58/Result.h"
#include "tq58/Types.h"

namespace tq58 {

struct CalibrationCommand;  // tq58/Calibration.h
struct AdjustmentStep;      // tq58/Calibration.h
struct BootloaderRun;  // tq58/Firmware.h

// The operations of the library, as events name them.
enum class Operation {
  PortSearch,
  Connect,
  Disconnect,
  Version,
  ReadOut,
  Transfer,
  Calibration,
  Adjustment,
  CellRead,
  CellWrite,
  Counter,
  IdTransfer,
  Update,
};
const char* OperationName(Operation operation);

// A question before something is written. The transfer's shows what it changes; the backup's
// why the setup could not be kept.
struct Question {
  enum class Kind {
    Transfer,         // "Sollen alle Einstellungen übertragen werden ?", asked when warnings are on
    WithoutBackup,    // the setup could not be kept: write anyway? Asked whatever the warnings
    Calibration,      // the calibration row's own question, asked when warnings are on
    Update,           // "Das Update wird auf eigene Gefahr durchgeführt", asked when warnings are on
    CellWrite,        // a cell of the memory editor overwritten; asked whatever the warnings
    IdTransfer,       // a device ID written into the device; asked whatever the warnings
  };
  Kind kind = Kind::Transfer;
  LogLine text;
  // The detail: a reason, or what the transfer changes (see SetupChange).
  std::optional<LogLine> reason;
  struct SetupChange {
    bool deviceReadOut = false;  // false: what the device holds is not known
    SetupCells device{};
    SetupCells planned{};
  };
  std::optional<SetupChange> change;
};

// The detail of a question as a client shows it: the reason, or one line a change, "keine
// Änderung" when nothing differs, or a line saying that the device has not been read out.
std::string RenderDetail(const Question& question, const Catalogue& catalogue);
// One line for each setup field whose value differs, "W1Min: 40% -> 45%" in the fields' units,
// then one for each differing cell that no field shows; none when the two are equal.
std::vector<std::string> SetupDifference(const Catalogue& catalogue, const SetupCells& device,
                                         const SetupCells& planned);

class DeviceObserver {
 public:
  virtual ~DeviceObserver() = default;
  virtual void OnLog(const LogLine&) {}
  // A line of the frame trace (switched on by the client, never stored).
  virtual void OnTrace(const std::string&) {}
  // The log starts afresh (a trace, a transfer attempt).
  virtual void OnLogCleared() {}
  virtual void OnBegin(Operation) {}
  virtual void OnEnd(Operation) {}
  // An attempt of an operation that tries more than once starts (1, 2, ...).
  virtual void OnAttempt(Operation, int /*attempt*/) {}
  // done of total, for the work of a stage that takes a while.
  virtual void OnProgress(Operation, int /*done*/, int /*total*/) {}
  // The device is held in reset and restarted: a window takes input away meanwhile.
  virtual void OnLock(bool /*locked*/) {}
  // The adapter was opened, or could not be.
  virtual void OnAdapterOpened(bool /*open*/) {}
  // Something went wrong that the user should notice at once: a window beeps.
  virtual void OnWarning() {}
  // A calibration function runs (after its question), and has ended, on every path: a window
  // hides the row's button and takes input away meanwhile.
  virtual void OnCalibration(const CalibrationCommand&, bool /*running*/) {}
  // A step of the adjustment has been measured (or its read-out failed), and this is the
  // target it was judged against.
  virtual void OnAdjustmentStep(const AdjustmentStep&, int /*target*/) {}
  // What a version query or a read-out found (or its failure), as it ends: the window shows
  // it in its labels and editor, the chart takes its samples from it.
  virtual void OnVersion(const Result<VersionInfo>&) {}
  virtual void OnReadOut(const Result<ReadOutData>&, const ReadOutOptions&) {}
  // The device switched into its update mode: until the update ends only its bootloader
  // answers, and a window takes away what talks to the configuration mode.
  virtual void OnUpdateMode() {}
  // A programming run through the bootloader ended, its verdict or fault logged: a window beeps
  // and puts its progress bar away when the run went to its end.
  virtual void OnProgrammed(const BootloaderRun&) {}
};

// Answers the library's questions: a window asks its user, a script says --yes.
class QuestionPolicy {
 public:
  virtual ~QuestionPolicy() = default;
  virtual bool Ask(const Question& question) = 0;
};

// Says No to every question.
class RefuseEverything final : public QuestionPolicy {
 public:
  bool Ask(const Question&) override { return false; }
};

}  // namespace tq58
