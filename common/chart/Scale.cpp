#include "chart/Scale.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tq58 {

namespace {

// Far beyond any screen; keeps a value off the axis' range from overflowing a pixel.
constexpr double FarestPixel = 1e7;

// Floor and ceiling of a / b for b > 0, whatever a's sign.
long long FloorDiv(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
long long CeilDiv(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// The smallest of 1, 2 or 5 times a power of ten that is at least raw (> 0).
double RoundStep(double raw) {
  const double base = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * base >= raw * (1 - 1e-9)) return m * base;
  }
  return 10 * base;
}

// The round step after step: 1, 2, 5, 10, 20, ...
double NextRoundStep(double step) {
  return RoundStep(step * 1.5);
}

long long FirstMultiple(double low, double step) {
  return static_cast<long long>(std::ceil(low / step - 1e-9));
}
long long LastMultiple(double high, double step) {
  return static_cast<long long>(std::floor(high / step + 1e-9));
}

// How many multiples of step lie from low to high.
long long Count(double low, double high, double step) {
  return LastMultiple(high, step) - FirstMultiple(low, step) + 1;
}

// The multiples of step from low to high, written with the given decimals.
std::vector<Tick> TicksAt(double low, double high, double step, int decimals) {
  std::vector<Tick> ticks;
  for (long long i = FirstMultiple(low, step); i <= LastMultiple(high, step); ++i) {
    const double value = static_cast<double>(i) * step;
    ticks.push_back({value, fmt::format("{:.{}f}", value, decimals)});
  }
  return ticks;
}

// Whether the range can take ticks: at least two of them, and a range to put them on.
bool Usable(double low, double high, int& most) {
  most = std::max(most, 2);
  return high > low && std::isfinite(high - low);
}

}  // namespace

int PixelScale::Pixel(double value) const {
  if (high == low) return from;
  const double at = from + (value - low) / (high - low) * (to - from);
  return static_cast<int>(std::lround(std::clamp(at, -FarestPixel, FarestPixel)));
}

double PixelScale::Value(double pixel) const {
  if (to == from) return low;
  return low + (pixel - from) / (to - from) * (high - low);
}

std::vector<Tick> ValueTicks(double low, double high, int most) {
  if (!Usable(low, high, most)) return {};
  double step = RoundStep((high - low) / (most + 1));
  while (Count(low, high, step) > most) step = NextRoundStep(step);
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return TicksAt(low, high, step, decimals);
}

std::vector<Tick> TimeTicks(double low, double high, int most) {
  if (!Usable(low, high, most)) return {};
  const double least = (high - low) / (most + 1);
  if (least < 1) {
    const std::vector<Tick> fine = ValueTicks(low, high, most);
    if (fine.size() < 2 || fine[1].value - fine[0].value < 1) return fine;
  }
  static constexpr std::array<double, 12> Steps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800};
  for (const double step : Steps) {
    if (step >= least * (1 - 1e-9) && Count(low, high, step) <= most)
      return TicksAt(low, high, step, 0);
  }
  // Whole hours.
  double hours = RoundStep(std::max(least / 3600, 1.0));
  while (Count(low, high, 3600 * hours) > most) hours = NextRoundStep(hours);
  return TicksAt(low, high, 3600 * hours, 0);
}

TimeColumns::TimeColumns(Millis origin, Millis span, int width)
    : origin_(origin), span_(std::max<Millis>(span, 1)), width_(std::max(width, 1)) {}

long long TimeColumns::Of(Millis t) const {
  return FloorDiv((t - origin_) * width_, span_);
}

long long TimeColumns::FirstShown(Millis newest) const {
  return std::max(Of(newest) - width_ + 1, 0LL);
}

Millis TimeColumns::StartOf(long long slice) const {
  return origin_ + CeilDiv(slice * span_, width_);
}

double TimeColumns::MiddleSeconds(long long slice) const {
  return (static_cast<double>(slice) + 0.5) * static_cast<double>(span_) /
         static_cast<double>(width_) / 1000.0;
}

}  // namespace tq58
