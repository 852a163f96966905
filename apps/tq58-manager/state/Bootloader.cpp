/*
 * Turns a bootloader run into the window's result code and outcome; a run that reached its end can
 * still carry a failed outcome.
 */
#include "state/Bootloader.h"

namespace tq58 {

Programming ProgrammingOf(const App& app, const BootloaderRun& run) {
  Programming programming;
  programming.result = run.ranToItsEnd() ? ProgrammingRanToItsEnd : ProgrammingFault;
  programming.outcome = app.OutcomeOf(run.verdict);
  return programming;
}

Programming ProgramBlocks(App& app, const MemoryRegion& region) {
  return ProgrammingOf(app, ProgramBlocks(app.device, region));
}

}  // namespace tq58
