#include "adapters/sim/SimSwitching.h"

#include <algorithm>
#include <cstdlib>

#include "adapters/sim/SimSignal.h"

namespace tq58 {

namespace {

constexpr LineTime FiveMs = MsToLine(5);
constexpr LineTime RefTimeStep = MsToLine(512) / 10;  // 51.2 ms
constexpr int GapLimit = 0xFFFF;

LineTime TrackPeriod(const SimCells& cells) {
  return MsToLine(1000) * cells.Get(simcell::RefKorrTime);
}

}  // namespace

SimWindowBounds SimWindowAt(const SimCells& cells, int window, int reference) {
  return {reference * cells.Get(simcell::WMin(window)) / 100,
          reference * cells.Get(simcell::WMax(window)) / 100};
}

int SimDacOutput(const SimCells& cells, int measurement) {
  const int low = cells.Get16(simcell::DAC_Min);
  const int least = std::max(cells.Get16(simcell::DACMinDiff), 1);
  int span = cells.Get16(simcell::DAC_Max) - low;
  if (std::abs(span) < least) span = span < 0 ? -least : least;
  return std::clamp((measurement - low) * SimAdcFullScale / span, 0, SimAdcFullScale);
}

void SimSwitching::Start(const SimCells& cells, LineTime at) {
  *this = SimSwitching{};
  learnAt_ = at + cells.Get(simcell::RefTime) * RefTimeStep;
}

void SimSwitching::Update(const SimCells& cells, int measurement, LineTime t) {
  LearnOrTrack(cells, measurement, t);
  for (int k = 0; k < 3; ++k) UpdateWindow(cells, k, measurement, t);
  UpdateOutput(cells, t);
}

void SimSwitching::SetReference(const SimCells& cells, int reference, LineTime t) {
  reference_ = reference;
  learned_ = true;
  error_ = false;
  nextTrack_ = t + TrackPeriod(cells);
}

void SimSwitching::LearnOrTrack(const SimCells& cells, int measurement, LineTime t) {
  if (t < learnAt_) return;
  const LineTime period = TrackPeriod(cells);
  if (!learned_) {
    if (measurement < cells.Get16(simcell::RefStartMin)) {
      error_ = true;
    } else if (error_) {
      error_ = false;
      learnAt_ = t + cells.Get(simcell::RefTime) * RefTimeStep;
    } else {
      SetReference(cells, measurement, t);
    }
    return;
  }
  if (period == 0 || t < nextTrack_) return;
  if (std::abs(measurement - reference_) <= cells.Get(simcell::RefKorrWindow)) {
    reference_ = measurement;
  }
  nextTrack_ = t + period;
}

void SimSwitching::UpdateWindow(const SimCells& cells, int window, int measurement, LineTime t) {
  Window& w = windows_[static_cast<std::size_t>(window)];
  const SimWindowBounds bounds = SimWindowAt(cells, window, reference_);
  if (!learned_ || !bounds.Contains(measurement)) {
    if (w.reached) {
      int& gaps = gaps_[static_cast<std::size_t>(2 * window + (measurement < bounds.low ? 0 : 1))];
      gaps = std::min(gaps + 1, GapLimit);
    }
    w = Window{};
    return;
  }
  if (!w.inside) w = Window{true, false, t};
  if (t - w.since >= cells.Get(simcell::WTmin) * FiveMs) w.reached = true;
}

void SimSwitching::UpdateOutput(const SimCells& cells, LineTime t) {
  const std::uint8_t out = cells.Get(simcell::OutTyp);
  const bool normallyClosed = (out & 0x04) != 0;
  const bool want = (out & 0x03) != 0 && windows_[0].reached != normallyClosed;
  if (want && !output_) {
    output_ = true;
    activeSince_ = t;
  } else if (!want && output_ && t - activeSince_ >= cells.Get(simcell::MinTime) * FiveMs) {
    output_ = false;
  }
}

std::uint8_t SimSwitching::StateBits() const {
  int bits = (output_ ? SimBitOutput : 0) | (error_ ? SimBitSensorError : 0);
  for (int k = 0; k < 3; ++k) {
    if (windows_[static_cast<std::size_t>(k)].reached) bits |= SimBitWindow(k);
  }
  return static_cast<std::uint8_t>(bits);
}

}  // namespace tq58
