#pragma once
// What the chart and the recording take from one successful read-out: the measurement, the
// reference, the DAC output, the state bits and the window bands the device judged against,
// stamped with the session's clock.

#include <cstdint>

#include "chart/Bands.h"
#include "tq58/Clock.h"

namespace tq58 {

struct ChartSample {
  Millis t = 0;  // the session's clock when the read-out ended
  int adc = 0;
  int adcRefStart = 0;
  int dac = 0;
  std::uint8_t stateBits = 0;
  WindowBands bands{};

  bool output() const;       // the switching output is active ("Q")
  bool sensorError() const;  // the switch-on value was not attained
  int window() const;        // 0, or the window the device reports, 1 wins over 2 over 3
  double dacVolts() const;   // full scale 1023 is 10 V
};

// From a 56-byte read-out reply; its setup block is the device's own at that read-out.
ChartSample SampleOf(Millis t, const std::uint8_t* reply);

}  // namespace tq58
