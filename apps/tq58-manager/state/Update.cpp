#include "state/Update.h"

#include <algorithm>
#include <optional>

#include "state/Operations.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {

// Whatever way the update ends, the window comes back as it was before: Update shown, the
// label hidden, the log in its window colour, the window enabled. A bootloader fault leaves
// the progress bar standing red at the block where it stopped, next to the fault's line.
class WindowRestore {
 public:
  explicit WindowRestore(MainForm& form) : form_(form) {}
  ~WindowRestore() {
    form_.lblUpdate.setVisible(false);
    form_.bbUpdate.setVisible(true);
    form_.Memo1.setColour(Colour::Window);
    form_.setEnabled(true);
  }
  WindowRestore(const WindowRestore&) = delete;
  WindowRestore& operator=(const WindowRestore&) = delete;

 private:
  MainForm& form_;
};

}  // namespace

Programming ProgrammingOf(const App& app, const BootloaderRun& run) {
  Programming programming;
  programming.result = run.ranToItsEnd() ? ProgrammingRanToItsEnd : ProgrammingFault;
  programming.outcome = app.OutcomeOf(run.verdict);
  return programming;
}

bool ConfirmUpdate(App& app) {
  app.form.Memo1.setColour(Colour::Window);
  return ConfirmFirmwareUpdate(app.device);
}

Programming RunUpdate(App& app, const MemoryRegion& region) {
  return ProgrammingOf(app, RunBootloader(app.device, region));
}

Outcome UpdateFirmware(App& app, const std::string& fileName,
                       std::optional<FirmwareUpdate>* result) {
  // Live ends before the device is switched, as its button ends it: its timer would otherwise
  // read from a device that answers only its bootloader, and that failed read-out would leave
  // the controls Live took away disabled for good.
  if (app.form.sbAbfrage.down()) {
    app.form.sbAbfrage.setDown(false);
    sbAbfrageClick(app);
  }
  const WindowRestore restore(app.form);
  // The window follows the update through its WindowClient: the file's name and a bad file's
  // line in the log, locked from the switch on, the configuration mode's controls taken away
  // once the device has switched, the progress bar over the blocks.
  const FirmwareUpdate update = UpdateFirmwareFromFile(app.device, fileName);
  if (result && (update.programming || update.verdict.ok() ||
                 update.verdict.failure().kind != Failure::Kind::BadFile))
    *result = update;
  return app.OutcomeOf(update.verdict);
}

void bbUpdateClick(App& app) {
  if (!ConfirmUpdate(app)) return;
  const std::optional<std::string> file = app.host.OpenFileDialog(app.form.dlgOpenHex);
  if (!file) {
    const WindowRestore restore(app.form);
    return;
  }
  UpdateFirmware(app, *file);
}

}  // namespace tq58
