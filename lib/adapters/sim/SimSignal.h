#pragma once
// The receiving side of the device's measurement: the echo level a transmitter pulse width
// gives, a little deterministic noise, and the moving average the averaging setting selects.
//
// The model: a free sensor measures 160 ADC counts at pulse-width step 0 and 18 counts more
// per step, 790 at step 35; the transmitter cannot pulse longer than step 35, so larger cell
// values measure as 35. An object in front of the sensor leaves a percentage of that level
// (100 % = free). Every 16 ms the device takes one sample: that level plus noise of at most
// +-amplitude counts, the same for the same seed and sample number. The measurement is the
// mean of the last 1, 2, 4, ... 64 samples, as the averaging cell says ("32ms [2]" is two
// samples over 32 ms).

#include <array>
#include <cstdint>

namespace tq58 {

inline constexpr int SimSamplePeriodMs = 16;
inline constexpr int SimMaxPulseStep = 35;
inline constexpr int SimAdcFullScale = 1023;
inline constexpr int SimMaxAveraged = 64;

// The level in ADC counts for a pulse-width step and the percentage the object leaves.
int SimRawLevel(int pulseStep, int signalPercent);
// Noise of the sample with number `sample`, in -amplitude..amplitude.
int SimNoise(std::uint32_t seed, std::uint64_t sample, int amplitude);
// How many samples the averaging setting averages: 2 to the setting, at most 64.
int SimAveragedSamples(int zyklen);

// The last 64 samples, and the rounded mean of the newest of them.
class SimAverager {
 public:
  void Clear() { filled_ = 0; }
  void Add(int sample);
  // Mean of the newest `count` samples (fewer right after a restart); 0 with none.
  int Mean(int count) const;

 private:
  std::array<int, SimMaxAveraged> ring_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace tq58
