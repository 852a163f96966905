/*
 * Condenses samples into one column of extents per time slice as they arrive, and works out lines
 * and rectangles in pixels from those columns when asked. Adding works on the newest end of one
 * deque and dropping on the oldest, both keeping samples_ in step with it. SeriesLines and
 * BandRuns only read the columns; they walk them from oldest to newest and carry the previous
 * column along to join it to the next, so they depend on the slices rising along the deque.
 */
#include "chart/Columns.h"

#include <algorithm>
#include <utility>

namespace tq58 {

namespace {

// An empty band has to stay out of the minimum and maximum: the default one, 0 to -1, would pull
// the lower bound down to 0.
WindowBand Union(const WindowBand& a, const WindowBand& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

void Widen(ValueRange& range, bool& any, double low, double high) {
  // The first value replaces the range instead of widening it, or the range would also take in its
  // initial value.
  if (!any) {
    range = {low, high};
    any = true;
    return;
  }
  range.low = std::min(range.low, low);
  range.high = std::max(range.high, high);
}

// The next line; one that goes on along the row of the line before it lengthens that one.
void Push(std::vector<PixelLine>& lines, PixelLine line) {
  if (!lines.empty()) {
    PixelLine& last = lines.back();
    // The + 1 joins strokes that merely touch: a row drawn from x 3 to 5 takes in a stroke that
    // starts at 6, while one starting at 7 becomes a line of its own.
    const bool alongRow = line.from.y == line.to.y && last.from.y == last.to.y &&
                          line.from.y == last.to.y && line.from.x >= last.from.x &&
                          line.from.x <= last.to.x + 1;
    if (alongRow) {
      last.to.x = std::max(last.to.x, line.to.x);
      return;
    }
    // A stroke of one pixel where the line before ended, or a line from a lone pixel.
    if (line.from == line.to && line.from == last.to) return;
    if (last.from == last.to && last.to == line.from) {
      last = line;
      return;
    }
  }
  lines.push_back(line);
}

// The rows of a band between its lower and upper bound, the upper one on top.
std::pair<int, int> Rows(const PixelScale& rows, double low, double high) {
  const int a = rows.Pixel(high);
  const int b = rows.Pixel(low);
  return {std::min(a, b), std::max(a, b)};
}

// The band's rows in one pixel column, added to the runs.
void Extend(std::vector<PixelRun>& runs, int x, std::pair<int, int> rows) {
  if (!runs.empty() && runs.back().right == x - 1 && runs.back().top == rows.first &&
      runs.back().bottom == rows.second) {
    runs.back().right = x;
    return;
  }
  runs.push_back({x, x, rows.first, rows.second});
}

}  // namespace

// first is left as Of set it. An Extent has to start from Of, since a default one would count its
// 0 as a value.
void Extent::Add(double value) {
  last = value;
  low = std::min(low, value);
  high = std::max(high, value);
}

void ChartColumns::Reset(const TimeColumns& time) {
  time_ = time;
  columns_.clear();
  samples_ = 0;
}

void ChartColumns::Add(const ChartSample& s) {
  const long long slice = time_.Of(s.t);
  const double output = s.output() ? 1 : 0;
  const double error = s.sensorError() ? 1 : 0;
  ++samples_;
  // Only a later slice opens a column. A sample of the same slice, or of an earlier one, is merged
  // into the newest column, so the slices rise strictly along the deque.
  if (columns_.empty() || columns_.back().slice < slice) {
    ChartColumn c;
    c.slice = slice;
    c.samples = 1;
    c.adc = Extent::Of(s.adc);
    c.adcRefStart = Extent::Of(s.adcRefStart);
    c.dacVolts = Extent::Of(s.dacVolts());
    c.output = Extent::Of(output);
    c.sensorError = Extent::Of(error);
    c.bands = s.bands;
    columns_.push_back(c);
    return;
  }
  ChartColumn& c = columns_.back();
  ++c.samples;
  c.adc.Add(s.adc);
  c.adcRefStart.Add(s.adcRefStart);
  c.dacVolts.Add(s.dacVolts());
  c.output.Add(output);
  c.sensorError.Add(error);
  for (std::size_t k = 0; k < c.bands.size(); ++k) c.bands[k] = Union(c.bands[k], s.bands[k]);
}

void ChartColumns::DropBefore(long long slice) {
  while (!columns_.empty() && columns_.front().slice < slice) {
    samples_ -= columns_.front().samples;
    columns_.pop_front();
  }
}

ValueRange ChartColumns::AdcRange() const {
  ValueRange range;
  bool any = false;
  for (const ChartColumn& c : columns_) {
    Widen(range, any, c.adc.low, c.adc.high);
    Widen(range, any, c.adcRefStart.low, c.adcRefStart.high);
    // The bounds of an empty band are no values on the chart and must not stretch the axis.
    for (const WindowBand& band : c.bands)
      if (!band.empty()) Widen(range, any, band.low, band.high);
  }
  return range;
}

ValueRange ChartColumns::DacRange() const {
  ValueRange range;
  bool any = false;
  for (const ChartColumn& c : columns_) Widen(range, any, c.dacVolts.low, c.dacVolts.high);
  return range;
}

std::vector<PixelLine> SeriesLines(const std::deque<ChartColumn>& columns,
                                   Extent ChartColumn::*series, long long firstSlice, int left,
                                   const PixelScale& rows, Join join) {
  std::vector<PixelLine> lines;
  bool before = false;
  PixelPoint last;  // where the column before left the line
  for (const ChartColumn& c : columns) {
    const Extent& e = c.*series;
    const int x = left + static_cast<int>(c.slice - firstSlice);
    const int low = rows.Pixel(e.low);
    const int high = rows.Pixel(e.high);
    int top = std::min(low, high);
    int bottom = std::max(low, high);
    if (before) {
      // With columns at x 10 and 14, Straight draws a slanting line to the first value at 14, and
      // this column's stroke covers only its own values. Step holds the old row across to 14, and
      // the stroke is then stretched to meet it. Neighbouring columns take the second branch with
      // either join.
      if (x - last.x > 1 && join == Join::Straight) {
        Push(lines, {last, {x, rows.Pixel(e.first)}});
      } else {
        if (x - last.x > 1) Push(lines, {last, {x, last.y}});
        top = std::min(top, last.y);
        bottom = std::max(bottom, last.y);
      }
    }
    // A column that only holds the row it comes in at goes on from the column before.
    if (before && top == bottom && x - last.x == 1)
      Push(lines, {last, {x, top}});
    else
      Push(lines, {{x, top}, {x, bottom}});
    // The next column joins on at the last value, which may lie anywhere within the stroke just
    // drawn.
    last = {x, rows.Pixel(e.last)};
    before = true;
  }
  return lines;
}

std::vector<PixelRun> BandRuns(const std::deque<ChartColumn>& columns, std::size_t window,
                               long long firstSlice, int left, int width, const PixelScale& rows) {
  std::vector<PixelRun> runs;
  const long long lastSlice = firstSlice + width - 1;
  const ChartColumn* previous = nullptr;
  for (const ChartColumn& c : columns) {
    const WindowBand& band = c.bands.at(window);
    // The columns between the previous column with samples and this one.
    if (previous && !band.empty() && !previous->bands.at(window).empty()) {
      const WindowBand& from = previous->bands.at(window);
      const auto distance = static_cast<double>(c.slice - previous->slice);
      const long long end = std::min(c.slice, lastSlice + 1);
      // The loop is clipped to the visible columns, but f still counts from the real previous
      // column, so the slope stays the same as that column scrolls out on the left. Between slices
      // 10 and 14, slice 11 has f = 0.25, and a lower bound going from 200 to 240 is 210 there.
      for (long long g = std::max(previous->slice + 1, firstSlice); g < end; ++g) {
        const double f = static_cast<double>(g - previous->slice) / distance;
        Extend(runs, left + static_cast<int>(g - firstSlice),
               Rows(rows, from.low + f * (band.low - from.low),
                    from.high + f * (band.high - from.high)));
      }
    }
    // Tested only after the gap is filled, so that the first column beyond the right edge still
    // carries the band up to that edge.
    if (c.slice > lastSlice) break;
    if (!band.empty() && c.slice >= firstSlice)
      Extend(runs, left + static_cast<int>(c.slice - firstSlice), Rows(rows, band.low, band.high));
    // Columns left of firstSlice are remembered too, as the start of a gap that reaches into view;
    // one with an empty band is remembered so that nothing is carried across it.
    previous = &c;
  }
  return runs;
}

}  // namespace tq58
