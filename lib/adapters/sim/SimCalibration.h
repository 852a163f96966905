#pragma once
// The device's six calibration functions, as the cell writes they make.
//
// C1..C3 put window 1..3 around the present measurement: the measurement as a percentage of
// the reference (100 while no reference is known, at most 100) is the window's centre, and the
// window is as wide as the window's hysteresis cell in percent points: [p - h/2, p + h - h/2],
// clamped to 0..100.
// C4 and C5 take the present measurement as DAC_Min and DAC_Max.
// C6 takes the present measurement as the reference (the device does that part itself) and
// recomputes the three windows so that they keep their place in ADC counts: each bound becomes
// bound x old reference / new reference, rounded, clamped to 0..100. Without an old reference,
// or with a new reference of 0, the windows stay as they are.

#include <cstdint>
#include <vector>

#include "adapters/sim/SimCells.h"

namespace tq58 {

inline constexpr std::uint8_t SimFnWindow1 = 0xC1;
inline constexpr std::uint8_t SimFnDacMin = 0xC4;
inline constexpr std::uint8_t SimFnDacMax = 0xC5;
inline constexpr std::uint8_t SimFnReference = 0xC6;

struct SimCellWrite {
  int address = 0;
  std::uint8_t value = 0;
};

bool SimIsCalibration(std::uint8_t function);
// The measurement as a percentage of the reference, 0..100 (100 without a reference).
int SimPercentOfReference(int measurement, int reference);
// The cell writes of calibration function `function` (0xC1..0xC6) with the present
// measurement and reference.
std::vector<SimCellWrite> SimCalibrationWrites(std::uint8_t function, const SimCells& cells,
                                               int measurement, int reference);

}  // namespace tq58
