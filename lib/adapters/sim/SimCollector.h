#pragma once
// Gathers the bytes of one frame out of the byte stream. Bytes arrive one at a time; a pause
// of more than 50 ms (twelve character times) inside a frame means the host has given up on
// it, so the bytes before the pause are dropped and the new byte starts a frame. That is how
// the device finds the frame boundaries again after a lost or extra byte.

#include <cstdint>
#include <vector>

#include "adapters/sim/SimTime.h"

namespace tq58 {

inline constexpr LineTime SimFrameGap = MsToLine(50);

class SimCollector {
 public:
  // Adds a byte that arrived at `at`; returns the bytes gathered so far.
  const std::vector<std::uint8_t>& Push(std::uint8_t byte, LineTime at) {
    if (!bytes_.empty() && at - last_ > SimFrameGap) bytes_.clear();
    bytes_.push_back(byte);
    last_ = at;
    return bytes_;
  }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
  LineTime last_ = 0;
};

}  // namespace tq58
