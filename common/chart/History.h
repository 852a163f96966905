#pragma once
// The samples the chart shows: the newest ones within the chosen time span. Older samples are
// dropped as new ones come, so an hour of continuous read-out holds no more than the span's
// worth, and adding a sample costs the same at the end of the hour as at its start.

#include <cstddef>
#include <deque>
#include <span>

#include "chart/Sample.h"

namespace tq58 {

inline constexpr Millis ShortestChartSpan = 30'000;
inline constexpr Millis LongestChartSpan = 30 * 60'000;
inline constexpr Millis DefaultChartSpan = 60'000;

// The spans the chart window offers, shortest first.
std::span<const Millis> ChartSpans();

struct ValueRange {
  double low = 0;
  double high = 0;
  bool operator==(const ValueRange&) const = default;
};

class ChartHistory {
 public:
  explicit ChartHistory(Millis span = DefaultChartSpan);

  Millis span() const { return span_; }
  // Clamped to 30 s .. 30 min; a shorter span drops what lies before it at once.
  void SetSpan(Millis span);

  // Appends the sample and drops those older than the span before it; returns how many were
  // dropped from the front, so that a view can drop the same points.
  std::size_t Add(const ChartSample& sample);
  void Clear() { samples_.clear(); }

  const std::deque<ChartSample>& samples() const { return samples_; }
  bool empty() const { return samples_.empty(); }

  // The sample whose time lies nearest t (the earlier one on a tie); nullptr when empty.
  const ChartSample* Nearest(Millis t) const;

  // For autoscaling: the lowest and highest of ADC, ADC_RefStart and the bounds of the bands
  // that are not empty, in counts; and of the DAC output, in volts. {0, 0} when empty.
  ValueRange AdcRange() const;
  ValueRange DacRange() const;

 private:
  std::size_t DropOlderThan(Millis t);

  Millis span_;
  std::deque<ChartSample> samples_;
};

}  // namespace tq58
