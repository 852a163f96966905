#pragma once
// The three switching windows in ADC counts, as the device judges the measurement against
// them: window k covers WkMin percent to WkMax percent of the reference, bounds included, each
// bound the whole part of reference x percent / 100 as the device's integer arithmetic gives it.
// The hystereses do not widen a window: they only say how wide a window calibration makes it.

#include <array>
#include <cstdint>
#include <span>

namespace tq58 {

struct WindowBand {
  int low = 0;
  int high = -1;
  // A window whose minimum lies above its maximum, or one judged against no reference yet.
  bool empty() const { return high < low; }
  bool Contains(int value) const { return low <= value && value <= high; }
  // Two empty windows are alike wherever their bounds lie: neither contains anything.
  bool operator==(const WindowBand& other) const {
    return (empty() && other.empty()) || (low == other.low && high == other.high);
  }
};

using WindowBands = std::array<WindowBand, 3>;

// From the setup block's window percentages and the reference (ADC_RefStart). A reference of 0
// is one not yet learned (or not attained at switch-on): the device then judges no window, and
// every band is empty.
WindowBands BandsOf(std::span<const std::uint8_t, 32> setup, int reference);

}  // namespace tq58
