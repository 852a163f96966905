#pragma once
// What the chart draws of its samples: per pixel column of the time axis the first, last,
// lowest and highest value of each series among the samples that fall in it, so that a spike
// of one sample stays visible however many samples share its column, and drawing costs the
// same for a minute of samples as for half an hour. The columns are kept as the samples come;
// the lines and the window bands are then worked out in pixels from them.

#include <cstddef>
#include <deque>
#include <vector>

#include "chart/History.h"
#include "chart/Sample.h"
#include "chart/Scale.h"

namespace tq58 {

// One series in one column.
struct Extent {
  double first = 0;
  double last = 0;
  double low = 0;
  double high = 0;

  static Extent Of(double value) { return {value, value, value, value}; }
  void Add(double value);
};

struct ChartColumn {
  long long slice = 0;  // of the time axis (TimeColumns::Of)
  int samples = 0;
  Extent adc;
  Extent adcRefStart;
  Extent dacVolts;
  Extent output;       // 0 clear, 1 set
  Extent sensorError;  // 0 clear, 1 set
  // Each window's band over the column's samples: from the lowest bound to the highest of
  // those that judged it; empty when none did.
  WindowBands bands{};
};

class ChartColumns {
 public:
  explicit ChartColumns(const TimeColumns& time = {}) : time_(time) {}

  const TimeColumns& time() const { return time_; }
  // Empties the columns for another cut of the time axis (a new width or span).
  void Reset(const TimeColumns& time);
  // Into its column, the newest one or a new one after it (samples come in time order).
  void Add(const ChartSample& sample);
  // Drops the columns before the slice.
  void DropBefore(long long slice);

  const std::deque<ChartColumn>& columns() const { return columns_; }
  bool empty() const { return columns_.empty(); }
  // The samples in all columns.
  long long samples() const { return samples_; }

  // For autoscaling, as ChartHistory's of the same samples; {0, 0} when empty.
  ValueRange AdcRange() const;
  ValueRange DacRange() const;

 private:
  TimeColumns time_;
  std::deque<ChartColumn> columns_;
  long long samples_ = 0;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// How a line goes from one column with samples to the next.
enum class Join {
  Straight,  // a straight line, from the last value to the next first one
  Step,      // the last value held, then up or down at the next column
};

// A straight line between two pixels, both drawn.
struct PixelLine {
  PixelPoint from;
  PixelPoint to;
  bool operator==(const PixelLine&) const = default;
};

// The line of one series through the columns, the column of firstSlice at pixel x = left,
// the values at the rows of the scale, as few straight lines as draw it: in each column one
// stroke from the lowest row the series passes there to its highest, the row it comes from in
// the column before included; from a column to the next one further off a straight line from
// the last value to the next first one (Join::Straight), or the last value held up to it
// (Join::Step). Strokes along one row are one line. Columns before firstSlice lie left of
// left; the painter clips them.
std::vector<PixelLine> SeriesLines(const std::deque<ChartColumn>& columns,
                                   Extent ChartColumn::*series, long long firstSlice, int left,
                                   const PixelScale& rows, Join join);

// A rectangle of pixels, every edge included.
struct PixelRun {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const PixelRun&) const = default;
};

// Window k's band in the width columns from firstSlice on, at pixel x = left: in each column
// with samples from its band's lower bound to its upper one; in the columns between two such
// columns that both judged the window, its bounds carried over in a straight line; nowhere
// else. Neighbouring columns of the same rows are one run.
std::vector<PixelRun> BandRuns(const std::deque<ChartColumn>& columns, std::size_t window,
                               long long firstSlice, int left, int width, const PixelScale& rows);

}  // namespace tq58
