#pragma once
// What the device makes of its measurement, the way a switching sensor does.
//
// Reference. RefTime x 51.2 ms after switch-on the device learns the present measurement as
// its reference, provided the measurement reaches RefStartMin. If it does not, the sensor-error
// bit (3) is set and no window is judged; once the measurement reaches RefStartMin the bit
// clears and the device waits RefTime once more (the object has just been taken away) before it
// learns. Every RefKorrTime seconds (0: never) the reference follows the measurement when the
// two differ by at most RefKorrWindow counts, so slow drift is tracked but an object is not.
// Calibration C6 sets the reference directly. The read-out reports it as ADC_RefStart.
//
// Windows. Window k covers WkMin % to WkMax % of the reference, bounds included (a window whose
// minimum lies above its maximum is empty). The measurement counts as inside once it has stayed
// inside for WTmin x 5 ms; then state bit 5 + k is set. Each time a window that counted as
// reached is left, its lower gap counter (the measurement fell below the lower bound) or its
// upper one counts one up; they stop at 65535. Windows and counters start afresh at a restart.
//
// Output. Window 1 is the switching window: the output is active while window 1 is reached
// (normally open) or while it is not (normally closed, cell 0 bit 2), never with output type
// "off" (cell 0 bits 0-1 zero). Once active it stays active for at least MinTime x 5 ms. Bit 0.
//
// DAC. The analogue output runs linearly from 0 at the measurement DAC_Min to 1023 at DAC_Max
// (falling when DAC_Max lies below DAC_Min), clamped to 0..1023. A span smaller than DACMinDiff
// is widened to DACMinDiff (at least 1) in its own direction.

#include <array>
#include <cstdint>

#include "adapters/sim/SimCells.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

inline constexpr std::uint8_t SimBitOutput = 0x01;
inline constexpr std::uint8_t SimBitSensorError = 0x08;
constexpr std::uint8_t SimBitWindow(int window) {
  return static_cast<std::uint8_t>(0x20 << window);
}

struct SimWindowBounds {
  int low = 0;
  int high = -1;
  bool Contains(int value) const { return low <= value && value <= high; }
};
SimWindowBounds SimWindowAt(const SimCells& cells, int window, int reference);
int SimDacOutput(const SimCells& cells, int measurement);

class SimSwitching {
 public:
  // Switch-on at `at`: forgets reference, window states and counters.
  void Start(const SimCells& cells, LineTime at);
  // One evaluation with the present measurement, at time t.
  void Update(const SimCells& cells, int measurement, LineTime t);
  // Takes `reference` as the reference at time t (clears the sensor error).
  void SetReference(const SimCells& cells, int reference, LineTime t);

  int Reference() const { return learned_ ? reference_ : 0; }
  std::uint8_t StateBits() const;
  // W1Min, W1Max, W2Min, W2Max, W3Min, W3Max.
  const std::array<int, 6>& Gaps() const { return gaps_; }

 private:
  struct Window {
    bool inside = false;
    bool reached = false;
    LineTime since = 0;
  };
  void LearnOrTrack(const SimCells& cells, int measurement, LineTime t);
  void UpdateWindow(const SimCells& cells, int window, int measurement, LineTime t);
  void UpdateOutput(const SimCells& cells, LineTime t);

  LineTime learnAt_ = 0;
  LineTime nextTrack_ = 0;
  bool learned_ = false;
  bool error_ = false;
  int reference_ = 0;
  std::array<Window, 3> windows_{};
  std::array<int, 6> gaps_{};
  bool output_ = false;
  LineTime activeSince_ = 0;
};

}  // namespace tq58
