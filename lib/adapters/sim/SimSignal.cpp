#include "adapters/sim/SimSignal.h"

#include <algorithm>

namespace tq58 {

int SimRawLevel(int pulseStep, int signalPercent) {
  const int step = std::clamp(pulseStep, 0, SimMaxPulseStep);
  const int free = 160 + 18 * step;
  return std::clamp(free * std::max(signalPercent, 0) / 100, 0, SimAdcFullScale);
}

int SimNoise(std::uint32_t seed, std::uint64_t sample, int amplitude) {
  if (amplitude <= 0) return 0;
  // splitmix64: cheap, well mixed, and the same on every platform.
  std::uint64_t z = sample + (std::uint64_t{seed} << 32) + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  const auto span = static_cast<std::uint64_t>(2 * amplitude + 1);
  return static_cast<int>(z % span) - amplitude;
}

int SimAveragedSamples(int zyklen) {
  return 1 << std::clamp(zyklen, 0, 6);
}

void SimAverager::Add(int sample) {
  ring_[next_] = sample;
  next_ = (next_ + 1) % ring_.size();
  filled_ = std::min(filled_ + 1, ring_.size());
}

int SimAverager::Mean(int count) const {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 1)), filled_);
  if (n == 0) return 0;
  int sum = 0;
  for (std::size_t i = 1; i <= n; ++i) sum += ring_[(next_ + ring_.size() - i) % ring_.size()];
  const int mean = (sum + static_cast<int>(n) / 2) / static_cast<int>(n);
  return std::clamp(mean, 0, SimAdcFullScale);
}

}  // namespace tq58
