#include "chart/Bands.h"

#include "device/DeviceImage.h"

namespace tq58 {

WindowBands BandsOf(std::span<const std::uint8_t, 32> setup, int reference) {
  WindowBands bands{};
  if (reference <= 0) return bands;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const std::size_t minCell = static_cast<std::size_t>(cell::W1Min) + 2 * k;
    bands[k] = {reference * setup[minCell] / 100, reference * setup[minCell + 1] / 100};
  }
  return bands;
}

}  // namespace tq58
