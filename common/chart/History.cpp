/*
 * Holds the samples of the latest span in a deque ordered by time. The limit is measured back from
 * the newest sample, not from a clock, so nothing ages out while no samples come. Dropping from
 * the front and the binary search in Nearest both need samples added in time order.
 */
#include "chart/History.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tq58 {

namespace {

constexpr std::array<Millis, 6> Spans{30'000,     60'000,      2 * 60'000,
                                      5 * 60'000, 10 * 60'000, 30 * 60'000};

void Widen(ValueRange& range, bool& any, double value) {
  if (!any) {
    range = {value, value};
    any = true;
    return;
  }
  range.low = std::min(range.low, value);
  range.high = std::max(range.high, value);
}

}  // namespace

std::span<const Millis> ChartSpans() {
  return Spans;
}

ChartHistory::ChartHistory(Millis span)
    : span_(std::clamp(span, ShortestChartSpan, LongestChartSpan)) {}

void ChartHistory::SetSpan(Millis span) {
  span_ = std::clamp(span, ShortestChartSpan, LongestChartSpan);
  // A shorter span drops samples at once; a longer one cannot bring back those already dropped.
  if (!samples_.empty()) DropOlderThan(samples_.back().t - span_);
}

std::size_t ChartHistory::Add(const ChartSample& sample) {
  samples_.push_back(sample);
  return DropOlderThan(sample.t - span_);
}

std::size_t ChartHistory::DropOlderThan(Millis t) {
  std::size_t dropped = 0;
  // A sample exactly at the limit stays: with the newest at 90000 and a span of 30000, the one at
  // 60000 is kept.
  while (!samples_.empty() && samples_.front().t < t) {
    samples_.pop_front();
    ++dropped;
  }
  return dropped;
}

const ChartSample* ChartHistory::Nearest(Millis t) const {
  if (samples_.empty()) return nullptr;
  const auto later = std::lower_bound(samples_.begin(), samples_.end(), t,
                                      [](const ChartSample& s, Millis at) { return s.t < at; });
  if (later == samples_.begin()) return &*later;
  const auto earlier = std::prev(later);
  // The test for end() comes first because there is no later sample to read then. A tie goes to
  // the earlier one: 150 between 100 and 200 gives 100.
  if (later == samples_.end() || t - earlier->t <= later->t - t) return &*earlier;
  return &*later;
}

ValueRange ChartHistory::AdcRange() const {
  ValueRange range;
  bool any = false;
  for (const ChartSample& s : samples_) {
    Widen(range, any, s.adc);
    Widen(range, any, s.adcRefStart);
    for (const WindowBand& band : s.bands) {
      if (band.empty()) continue;
      Widen(range, any, band.low);
      Widen(range, any, band.high);
    }
  }
  return range;
}

ValueRange ChartHistory::DacRange() const {
  ValueRange range;
  bool any = false;
  for (const ChartSample& s : samples_) Widen(range, any, s.dacVolts());
  return range;
}

}  // namespace tq58
