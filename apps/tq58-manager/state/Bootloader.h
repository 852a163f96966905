#pragma once
// Programming the application area through the device's bootloader, once the device is in its
// update mode, as the main window runs it: the device library's run (library/Firmware.h), which
// the window follows through its WindowClient (progress bar, blinking label, log).

#include "state/App.h"
#include "tq58/Outcome.h"
#include "tq58/Firmware.h"

namespace tq58 {

// ProgramBlocks' results.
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

// Programs the region through the link's adapter, which is neither opened nor closed here: a
// read that fails forgets it, as every exchange does, and the run then ends without an answer.
// The region starts at address 0 and its size is a multiple of 64.
Programming ProgramBlocks(App& app, const MemoryRegion& region);

}  // namespace tq58
