#pragma once
// The firmware update behind the Update button: the confirmation, the firmware file, its name
// check, then the device library's update (tq58/Firmware.h: the switch into the update mode,
// the application area programmed through the bootloader), and the window restored on every way
// out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "tq58/Firmware.h"
#include "tq58/HexReader.h"

namespace tq58 {

// A bootloader run's results, as the window gives them.
inline constexpr int ProgrammingRanToItsEnd = 0;  // the verdict is in the log
inline constexpr int ProgrammingFault = 5;

struct Programming {
  // ProgrammingRanToItsEnd or ProgrammingFault.
  int result = ProgrammingRanToItsEnd;
  // Ok only with the verdict "Programmierung erfolgreich!"; otherwise failed with the verdict
  // or the fault's line.
  Outcome outcome = Outcome::Ok();
};

// The window's account of a bootloader run.
Programming ProgrammingOf(const App& app, const BootloaderRun& run);

// The start of the Update button: the log's colour, and the confirmation while warnings are on.
// False when the user does not confirm.
bool ConfirmUpdate(App& app);
// The update from the chosen file on: the name check, the file read, the switch into the update
// mode, the programming, the adapter reopened, the window restored. Ok only when the bootloader
// reports "Programmierung erfolgreich!".
// With `result`, the update's typed result when the file was good enough to try it.
Outcome UpdateFirmware(App& app, const std::string& fileName,
                       std::optional<FirmwareUpdate>* result = nullptr);
// Programs the region through an adapter opened for this run and closes it again.
Programming RunUpdate(App& app, const MemoryRegion& region);
void bbUpdateClick(App& app);

}  // namespace tq58
