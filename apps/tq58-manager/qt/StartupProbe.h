#pragma once
// A hook for the start-up benchmark (bench/startup.sh). With TQ58_STARTUP_PROBE naming a file,
// the program appends one line to it once its window has first been exposed and painted, and
// quits: the wall-clock time then in microseconds since the epoch, the peak resident memory so
// far in KiB, and the window's width and height. Without the variable it does nothing.

#include <QWidget>

namespace tq58 {

inline constexpr const char* StartupProbeVariable = "TQ58_STARTUP_PROBE";

// Call before the window is shown.
void WatchFirstExpose(QWidget& window);

}  // namespace tq58
