#pragma once
// The chart's arithmetic between values and pixels: the linear scales of its value axes, the
// round ticks they show, and the time axis cut into pixel columns. No toolkit: the window
// paints what these compute.

#include <string>
#include <vector>

#include "tq58/Clock.h"

namespace tq58 {

// A linear scale from values to pixels: the value low lies at pixel from, high at pixel to
// (on a vertical axis from is the lower row, to the upper one, as rows grow downwards).
struct PixelScale {
  double low = 0;
  double high = 1;
  int from = 0;
  int to = 1;

  // The nearest pixel; not clamped to the axis.
  int Pixel(double value) const;
  // The value at a pixel position.
  double Value(double pixel) const;
};

struct Tick {
  double value = 0;
  std::string text;
  bool operator==(const Tick&) const = default;
};

// At most `most` ticks from low to high, both included when they fall on the step: the
// smallest step of 1, 2 or 5 times a power of ten that keeps them that few, each written
// with the decimals its step needs (none for whole counts).
std::vector<Tick> ValueTicks(double low, double high, int most);

// The same for a time axis in seconds: at whole seconds (1, 2, 5, 10, 15 or 30 s apart) or
// at whole minutes (1, 2, 5, 10, 15 or 30 min apart, then whole hours), written in seconds.
std::vector<Tick> TimeTicks(double low, double high, int most);

// The time axis cut into columns of one pixel: column c holds the samples whose time lies in
// the c-th slice of span / width milliseconds after origin (the chart's 0 s). Slices are
// counted from origin, not from the axis' left edge, so that a sample keeps its column while
// the axis moves on; the axis moves by whole columns.
class TimeColumns {
 public:
  TimeColumns() = default;
  TimeColumns(Millis origin, Millis span, int width);

  Millis origin() const { return origin_; }
  Millis span() const { return span_; }
  int width() const { return width_; }

  // The slice the time t falls in (negative before origin).
  long long Of(Millis t) const;
  // The first slice the axis shows when newest is the newest sample's time: the width
  // slices up to newest's, and from 0 s on until the span is full.
  long long FirstShown(Millis newest) const;
  // The time a slice begins at.
  Millis StartOf(long long slice) const;
  // The time in the middle of a slice, in seconds after origin (where the pointer points).
  double MiddleSeconds(long long slice) const;

 private:
  Millis origin_ = 0;
  Millis span_ = 1;
  int width_ = 1;
};

}  // namespace tq58
