/*
 * Works out which cells a calibration changes, without writing them: the caller gets address and
 * value pairs to apply. SimCalibrationWrites picks the case by function code, and percentages are
 * rounded to the nearest and kept within 0..100.
 */
#include "adapters/sim/SimCalibration.h"

#include <algorithm>

namespace tq58 {

namespace {

std::uint8_t Percent(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 100));
}

std::vector<SimCellWrite> Word(int address, int value) {
  const int v = std::clamp(value, 0, 0xFFFF);
  return {{address, static_cast<std::uint8_t>(v >> 8)},
          {address + 1, static_cast<std::uint8_t>(v & 0xFF)}};
}

// With measurement 520, reference 800 and hysteresis 11, p is 65 and the window 60..71. Taking h -
// h/2 for the upper half keeps an odd width whole; clamping can narrow it.
std::vector<SimCellWrite> Window(const SimCells& cells, int window, int measurement,
                                 int reference) {
  const int p = SimPercentOfReference(measurement, reference);
  const int h = cells.Get(simcell::WHyst(window));
  return {{simcell::WMin(window), Percent(p - h / 2)},
          {simcell::WMax(window), Percent(p + h - h / 2)}};
}

std::vector<SimCellWrite> Rescale(const SimCells& cells, int oldReference, int newReference) {
  std::vector<SimCellWrite> writes;
  // This also keeps the division below from dividing by zero.
  if (oldReference <= 0 || newReference <= 0) return writes;
  for (int address = simcell::WMin(0); address <= simcell::WMax(2); ++address) {
    // Adding half the divisor rounds to the nearest: bound 80 with references 500 and 600 gives
    // 40300 / 600 = 67.
    const int scaled = (cells.Get(address) * oldReference + newReference / 2) / newReference;
    writes.push_back({address, Percent(scaled)});
  }
  return writes;
}

}  // namespace

bool SimIsCalibration(std::uint8_t function) {
  return function >= SimFnWindow1 && function <= SimFnReference;
}

int SimPercentOfReference(int measurement, int reference) {
  if (reference <= 0) return 100;
  return std::clamp((measurement * 100 + reference / 2) / reference, 0, 100);
}

std::vector<SimCellWrite> SimCalibrationWrites(std::uint8_t function, const SimCells& cells,
                                               int measurement, int reference) {
  switch (function) {
    case SimFnDacMin:
      return Word(simcell::DAC_Min, measurement);
    case SimFnDacMax:
      return Word(simcell::DAC_Max, measurement);
    case SimFnReference:
      // Here `reference` must still be the old one, since `measurement` becomes the new one.
      return Rescale(cells, reference, measurement);
    default:
      if (!SimIsCalibration(function)) return {};
      return Window(cells, function - SimFnWindow1, measurement, reference);
  }
}

}  // namespace tq58
