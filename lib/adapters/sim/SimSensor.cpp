#include "adapters/sim/SimSensor.h"

#include <algorithm>

namespace tq58 {

namespace {
constexpr LineTime SamplePeriod = MsToLine(SimSamplePeriodMs);
}

SimSensor::SimSensor(const SimCells& cells, std::uint32_t noiseSeed, int noiseAmplitude)
    : cells_(cells), seed_(noiseSeed), amplitude_(noiseAmplitude) {}

void SimSensor::Start(LineTime at) {
  running_ = true;
  start_ = at;
  taken_ = 0;
  measurement_ = 0;
  averager_.Clear();
  switching_.Start(cells_, at);
}

void SimSensor::AdvanceTo(LineTime t) {
  if (!running_) return;
  while (start_ + (taken_ + 1) * SamplePeriod <= t) {
    ++taken_;
    Sample(start_ + taken_ * SamplePeriod);
  }
}

void SimSensor::Sample(LineTime t) {
  const int level = SimRawLevel(cells_.Get(simcell::On), signalPercent_);
  const int noise = SimNoise(seed_, sampleNo_++, amplitude_);
  averager_.Add(std::clamp(level + noise, 0, SimAdcFullScale));
  measurement_ = averager_.Mean(SimAveragedSamples(cells_.Get(simcell::Zyklen)));
  switching_.Update(cells_, measurement_, t);
}

SimLiveValues SimSensor::Live() const {
  SimLiveValues live;
  live.adc = measurement_;
  live.reference = switching_.Reference();
  live.dac = SimDacOutput(cells_, measurement_);
  live.gaps = switching_.Gaps();
  live.stateBits = switching_.StateBits();
  return live;
}

}  // namespace tq58
