#pragma once
// The running measurement: a sample every 16 ms from switch-on (SimSignal), judged after each
// sample (SimSwitching). It runs lazily: AdvanceTo(t) takes every sample due up to t, so a
// device left alone for a while catches up the next time anyone looks at it. Cell changes
// and a new signal percentage take effect from the next sample.

#include <array>
#include <cstdint>

#include "adapters/sim/SimCells.h"
#include "adapters/sim/SimSignal.h"
#include "adapters/sim/SimSwitching.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

// Everything live that the read-out reports.
struct SimLiveValues {
  int adc = 0;
  int reference = 0;
  int dac = 0;
  std::array<int, 6> gaps{};  // W1Min, W1Max, W2Min, W2Max, W3Min, W3Max
  std::uint8_t stateBits = 0;
};

class SimSensor {
 public:
  SimSensor(const SimCells& cells, std::uint32_t noiseSeed, int noiseAmplitude);

  void Start(LineTime at);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  void AdvanceTo(LineTime t);

  // What the object in front of the sensor leaves of the free level, in percent.
  void SetSignalPercent(int percent) { signalPercent_ = percent; }
  int SignalPercent() const { return signalPercent_; }

  int Measurement() const { return measurement_; }
  int Reference() const { return switching_.Reference(); }
  void SetReference(int reference, LineTime at) { switching_.SetReference(cells_, reference, at); }
  SimLiveValues Live() const;

 private:
  void Sample(LineTime t);

  const SimCells& cells_;
  std::uint32_t seed_;
  int amplitude_;
  int signalPercent_ = 100;
  bool running_ = false;
  LineTime start_ = 0;
  std::int64_t taken_ = 0;      // samples since switch-on
  std::uint64_t sampleNo_ = 0;  // samples over the device's life, numbers the noise
  int measurement_ = 0;
  SimAverager averager_;
  SimSwitching switching_;
};

}  // namespace tq58
