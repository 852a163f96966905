#pragma once
// Time on the simulated line. One tick is 1/12000 s: a millisecond is 12 ticks and one
// character at 2400 baud (start bit, 8 data bits, stop bit) is exactly 50, so a long transfer
// adds up without rounding. The program's Clock counts whole milliseconds; the simulation
// converts at its edges and sleeps to the first millisecond at or after a line event.

#include <cstdint>

#include "tq58/Clock.h"

namespace tq58 {

using LineTime = std::int64_t;

inline constexpr LineTime LineTicksPerMs = 12;
inline constexpr LineTime LineTicksPerByte = 50;  // 10 bits at 2400 baud

constexpr LineTime MsToLine(Millis ms) {
  return ms * LineTicksPerMs;
}

// The first whole millisecond at or after t.
constexpr Millis LineToMsCeil(LineTime t) {
  const Millis floor = t / LineTicksPerMs - (t % LineTicksPerMs < 0 ? 1 : 0);
  return floor + (t % LineTicksPerMs != 0 ? 1 : 0);
}

}  // namespace tq58
