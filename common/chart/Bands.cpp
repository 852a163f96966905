/*
 * Turns the setup block's window percentages into bounds in ADC counts; 40 percent of reference
 * 519 is 20760 / 100 = 207.
 */
#include "chart/Bands.h"

#include "tq58/SetupFields.h"

namespace tq58 {

WindowBands BandsOf(std::span<const std::uint8_t, 32> setup, int reference) {
  WindowBands bands{};
  if (reference <= 0) return bands;
  for (std::size_t k = 0; k < bands.size(); ++k)
    bands[k] = {reference * FieldValue(Windows[k].min, setup) / 100,
                reference * FieldValue(Windows[k].max, setup) / 100};
  return bands;
}

}  // namespace tq58
