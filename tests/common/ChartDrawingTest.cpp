// The chart's drawing arithmetic without a toolkit: values to pixels, the ticks of the axes,
// the time axis cut into pixel columns, the samples gathered per column, and the lines and
// bands worked out in pixels from those columns.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "chart/Columns.h"
#include "chart/History.h"
#include "chart/Scale.h"

namespace tq58 {

// Checks the chart's arithmetic from value to pixel with numbers small enough to follow by hand.
// Scales and ticks come first, then the cutting of time into slices, then the columns that gather
// each slice's samples, and last the lines and bands drawn from such columns. The later tests
// build their columns by hand, so a fault in gathering does not show up as one in drawing. The
// PrintTo overloads make failed comparisons readable; GoogleTest finds them through the argument's
// namespace, so they must stand beside the pixel types and not in the test namespace.
void PrintTo(const PixelPoint& p, std::ostream* os) {
  *os << "(" << p.x << "," << p.y << ")";
}
void PrintTo(const PixelLine& l, std::ostream* os) {
  *os << "(" << l.from.x << "," << l.from.y << ")-(" << l.to.x << "," << l.to.y << ")";
}
void PrintTo(const PixelRun& r, std::ostream* os) {
  *os << "[x " << r.left << ".." << r.right << ", y " << r.top << ".." << r.bottom << "]";
}

namespace test {
namespace {

std::vector<std::string> Texts(const std::vector<Tick>& ticks) {
  std::vector<std::string> texts;
  for (const Tick& t : ticks) texts.push_back(t.text);
  return texts;
}

TEST(ChartScaleTest, MapsValuesToPixelsAndBack) {
  struct Case {
    PixelScale scale;
    double value;
    int pixel;
  };
  // Counts on a plot whose rows run from 400 (0 counts) up to 100 (1023 counts), and a
  // horizontal scale.
  const PixelScale rows{0, 1023, 400, 100};
  // The row is 400 - value * 300 / 1023, rounded. 512 gives 249.85 and so row 250, the same as
  // 511.5. Values outside the range run on past the plot: 3000 gives -479.8, row -480. When low
  // equals high there is nothing to divide by, and the start of the scale is returned.
  const Case cases[] = {
      {rows, 0, 400},
      {rows, 1023, 100},
      {rows, 511.5, 250},
      {rows, 512, 250},
      {rows, -1023, 700},
      {rows, 3000, -480},
      {{-1, 1, 0, 200}, 0, 100},
      {{-1, 1, 0, 200}, 0.996, 200},  // rounded to the nearest pixel
      {{5, 5, 30, 10}, 7, 30},        // no range: everything at the scale's start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.scale.Pixel(c.value), c.pixel);
  }
  // Value is the inverse of Pixel: row 250 lies halfway, at 511.5, although 512 is drawn there as
  // well.
  EXPECT_DOUBLE_EQ(rows.Value(250), 511.5);
  EXPECT_DOUBLE_EQ(rows.Value(100), 1023);
  // The result is limited before it becomes an int, since converting a double that does not fit is
  // undefined in C++.
  EXPECT_EQ(rows.Pixel(1e300), -10'000'000);  // far off, not overflowing
}

TEST(ChartScaleTest, ValueTicksAtRoundSteps) {
  struct Case {
    const char* what;
    double low, high;
    int most;
    std::vector<std::string> texts;
  };
  // The steps are 1, 2 or 5 times a power of ten, and the smallest that keeps within the allowed
  // number of ticks is taken. From 0 to 1023 with room for 6, a step of 100 would need 11 ticks,
  // so it is 200. The labels of one axis share their number of decimals, hence "0.10" beside
  // "0.05".
  const Case cases[] = {
      {"the counts' full scale", 0, 1023, 6, {"0", "200", "400", "600", "800", "1000"}},
      {"more room, a finer step",
       0,
       1023,
       12,
       {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
      {"autoscaled counts", 82, 542, 7, {"100", "200", "300", "400", "500"}},
      {"the volts' full scale", 0, 10, 6, {"0", "2", "4", "6", "8", "10"}},
      {"autoscaled volts around zero", -0.3, 6.3, 7, {"0", "1", "2", "3", "4", "5", "6"}},
      {"the same, less room", -0.3, 6.3, 5, {"0", "2", "4", "6"}},
      {"tenths", 2.05, 2.75, 8, {"2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7"}},
      {"hundredths", 0.01, 0.1, 4, {"0.05", "0.10"}},
      {"negative counts", -25, 10, 4, {"-20", "-10", "0", "10"}},
      {"room for one: both ends at most", 0, 1023, 1, {"0", "1000"}},
      {"no range", 5, 5, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Tick> ticks = ValueTicks(c.low, c.high, c.most);
    EXPECT_EQ(Texts(ticks), c.texts);
    // With room for a single tick two can still come out, 0 and 1000, so the limit checked is
    // never below 2.
    EXPECT_LE(static_cast<int>(ticks.size()), std::max(c.most, 2));
    for (const Tick& t : ticks) {
      // The slack allows for steps such as 0.1 that a double cannot hold exactly.
      EXPECT_GE(t.value, c.low - 1e-9);
      EXPECT_LE(t.value, c.high + 1e-9);
    }
  }
}

TEST(ChartScaleTest, TimeTicksAtWholeSecondsOrMinutes) {
  struct Case {
    const char* what;
    double low, high;
    int most;
    std::vector<std::string> texts;
  };
  // Time uses steps that suit a clock, such as 10 s, 15 s, 5 min, 10 min and 1 h, and the ticks
  // are multiples of the step, not counted from the low end. From 121 to 181 a step of 10 gives 6
  // ticks; with room for only 5 the step becomes 15 and the first tick 135.
  const Case cases[] = {
      {"a minute on screen", 121, 181, 7, {"130", "140", "150", "160", "170", "180"}},
      {"a minute, little room", 121, 181, 5, {"135", "150", "165", "180"}},
      {"the start", 0, 30, 4, {"0", "10", "20", "30"}},
      {"half an hour, in five minutes",
       1800,
       3600,
       12,
       {"1800", "2100", "2400", "2700", "3000", "3300", "3600"}},
      {"half an hour, little room", 1790, 3590, 5, {"1800", "2400", "3000"}},
      {"two minutes, in 15 s", 61, 181, 9, {"75", "90", "105", "120", "135", "150", "165", "180"}},
      {"whole hours beyond", 0, 7200, 3, {"0", "3600", "7200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Texts(TimeTicks(c.low, c.high, c.most)), c.texts);
  }
}

TEST(ChartScaleTest, TimeColumnsCountSlicesFromTheOrigin) {
  struct Case {
    Millis t;
    long long slice;
  };
  // A minute over 600 columns from 1 s on: 100 ms each.
  const TimeColumns even(1000, 60'000, 600);
  // Times before the origin round down, not towards zero: 999 is in slice -1, and 899 in slice -2.
  // Otherwise the slices on both sides of the origin would merge into one of double width. 61'000
  // is already slice 600, one past the 600 columns of the span.
  for (const Case& c : {Case{1000, 0}, Case{1099, 0}, Case{1100, 1}, Case{999, -1}, Case{900, -1},
                        Case{899, -2}, Case{61'000, 600}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(even.Of(c.t), c.slice);
  }
  EXPECT_EQ(even.StartOf(1), 1100);
  EXPECT_EQ(even.StartOf(-1), 900);
  // Slice 1 covers 0.1 s to 0.2 s after the origin; the origin's own 1000 ms are not counted in.
  EXPECT_DOUBLE_EQ(even.MiddleSeconds(1), 0.15);
  // Until the span is full the axis starts at 0 s; then it ends at the newest sample's slice.
  EXPECT_EQ(even.FirstShown(1000 + 30'000), 0);
  EXPECT_EQ(even.FirstShown(1000 + 59'999), 0);
  // 61'000 falls in slice 600. For it to be the last of 600 columns, the first one shown must be
  // 600 - 599 = 1; at 91'000 the newest slice is 900 and the first 301.
  EXPECT_EQ(even.FirstShown(1000 + 60'000), 1);
  EXPECT_EQ(even.FirstShown(1000 + 90'000), 301);

  // Slices of a fraction of a millisecond: each time in exactly one, the slices in order.
  const TimeColumns odd(0, 60'000, 700);
  // A slice lasts 60'000 / 700, about 85.7 ms, so slice 1 has to start at 86: 85 still belongs to
  // slice 0. Starting below zero also covers the rounding before the origin.
  for (long long slice = -3; slice < 800; ++slice) {
    SCOPED_TRACE(slice);
    EXPECT_EQ(odd.Of(odd.StartOf(slice)), slice);
    EXPECT_EQ(odd.Of(odd.StartOf(slice + 1) - 1), slice);
  }
}

// The dac gets the same counts as the adc, so one number sets both signals, and the reference
// start is the same for all samples.
ChartSample Sample(Millis t, int adc, WindowBands bands = {}, std::uint8_t bits = 0) {
  ChartSample s;
  s.t = t;
  s.adc = adc;
  s.adcRefStart = 500;
  s.dac = adc;
  s.stateBits = bits;
  s.bands = bands;
  return s;
}

TEST(ChartColumnsTest, GatherEachColumnsSamples) {
  ChartColumns columns(TimeColumns(0, 10'000, 10));  // a second per column
  // An empty pair of braces is a window the sample did not judge.
  const WindowBands a{{{100, 200}, {}, {300, 300}}};
  const WindowBands b{{{110, 220}, {50, 60}, {}}};
  columns.Add(Sample(0, 400, a));
  columns.Add(Sample(300, 10, b));  // a spike
  columns.Add(Sample(600, 420, a));
  columns.Add(Sample(900, 405, a, 0x01));
  columns.Add(Sample(2500, 700, {}, 0x08));

  // Slice 1 got no sample and has no column, so positions in the container are not slice numbers;
  // each column carries its own.
  ASSERT_EQ(columns.columns().size(), 2u);
  EXPECT_EQ(columns.samples(), 5);
  const ChartColumn& first = columns.columns()[0];
  EXPECT_EQ(first.slice, 0);
  EXPECT_EQ(first.samples, 4);
  EXPECT_EQ(first.adc.first, 400);
  EXPECT_EQ(first.adc.last, 405);
  // The spike of 10 is neither the first nor the last value, and only low keeps it visible once
  // four samples share a column.
  EXPECT_EQ(first.adc.low, 10);
  EXPECT_EQ(first.adc.high, 420);
  EXPECT_EQ(first.adcRefStart.low, 500);
  // The dac is kept in volts, with 1023 counts as 10 V: 10 counts are about 0.098 V.
  EXPECT_NEAR(first.dacVolts.low, 10 * 10.0 / 1023, 1e-12);
  // State bits become extents from 0 to 1. Only the sample at 900 ms has bit 0x01, so the output
  // starts the column at 0 and ends it at 1.
  EXPECT_EQ(first.output.first, 0);
  EXPECT_EQ(first.output.last, 1);
  EXPECT_EQ(first.sensorError.high, 0);
  // Each window from the lowest bound to the highest of the samples that judged it.
  EXPECT_EQ(first.bands[0], (WindowBand{100, 220}));
  // Three of the four samples did not judge this window. They must not count as a band at 0, which
  // would pull the lower bound down.
  EXPECT_EQ(first.bands[1], (WindowBand{50, 60}));
  EXPECT_EQ(first.bands[2], (WindowBand{300, 300}));
  const ChartColumn& second = columns.columns()[1];
  EXPECT_EQ(second.slice, 2);
  EXPECT_EQ(second.sensorError.last, 1);
  for (const WindowBand& band : second.bands) EXPECT_TRUE(band.empty());

  // Slice 0 goes with its four samples, so the total falls from 5 to 1.
  columns.DropBefore(1);
  ASSERT_EQ(columns.columns().size(), 1u);
  EXPECT_EQ(columns.samples(), 1);
  // A new division of time empties the columns, as those gathered for slices of another width do
  // not fit it.
  columns.Reset(TimeColumns(0, 10'000, 20));
  EXPECT_TRUE(columns.empty());
  EXPECT_EQ(columns.samples(), 0);
}

// Autoscaling from the columns gives the history's ranges for the same samples.
TEST(ChartColumnsTest, RangesAsTheHistorysOfTheSameSamples) {
  // The bands reach from 1 to 900, beyond the adc's 30 to 600, so a difference in how the two
  // classes treat bands would show in the ranges.
  const std::vector<ChartSample> samples = {
      Sample(0, 400, {{{100, 200}, {}, {}}}), Sample(700, 30, {{{}, {250, 900}, {}}}),
      Sample(1400, 600), Sample(9000, 520, {{{}, {}, {1, 2}}})};
  // The samples span 9 s, well within the history's minute, so both sides hold the same ones.
  ChartHistory history(60'000);
  ChartColumns columns(TimeColumns(0, 60'000, 100));
  // Without samples the range is 0 to 0, not the extremes a search for minimum and maximum might
  // start from.
  EXPECT_EQ(columns.AdcRange(), (ValueRange{0, 0}));
  EXPECT_EQ(columns.DacRange(), (ValueRange{0, 0}));
  for (const ChartSample& s : samples) {
    history.Add(s);
    columns.Add(s);
    EXPECT_EQ(columns.AdcRange(), history.AdcRange());
    EXPECT_EQ(columns.DacRange(), history.DacRange());
  }
}

// Columns of hand-made extents: slice, adc (first, last, low, high).
std::deque<ChartColumn> Columns(std::initializer_list<std::pair<long long, Extent>> of) {
  std::deque<ChartColumn> columns;
  for (const auto& [slice, adc] : of) {
    ChartColumn c;
    c.slice = slice;
    c.samples = 1;
    c.adc = adc;
    columns.push_back(c);
  }
  return columns;
}

TEST(ChartPathTest, OneStrokePerColumnJoinedStraightOrInSteps) {
  const PixelScale rows{0, 100, 100, 0};  // a row per count, upwards
  struct Case {
    const char* what;
    std::deque<ChartColumn> columns;
    Join join;
    std::vector<PixelLine> lines;
  };
  // Slice s is drawn at x = 10 + s and value v in row 100 - v. Vertical strokes run from the upper
  // row to the lower. In the spike case the column covers 5 to 60, rows 95 to 40, and the line
  // goes on from its last value, 55, in row 45. Equal levels merge into one line, even across the
  // gap from slice 2 to 7.
  const Case cases[] = {
      {"straight from sample to sample",
       Columns({{0, Extent::Of(10)}, {5, Extent::Of(20)}}),
       Join::Straight,
       {{{10, 90}, {15, 80}}}},
      {"a step: the level held, then up",
       Columns({{0, Extent::Of(10)}, {5, Extent::Of(20)}}),
       Join::Step,
       {{{10, 90}, {15, 90}}, {{15, 80}, {15, 90}}}},
      {"a column's spike: from its lowest to its highest, on from its last",
       Columns({{0, Extent::Of(50)}, {1, {50, 55, 5, 60}}, {2, Extent::Of(55)}}),
       Join::Straight,
       {{{10, 50}, {10, 50}}, {{11, 40}, {11, 95}}, {{11, 45}, {12, 45}}}},
      {"the next column's stroke reaches back to the row it comes from",
       Columns({{0, Extent::Of(10)}, {1, {40, 45, 40, 45}}}),
       Join::Straight,
       {{{10, 90}, {10, 90}}, {{11, 55}, {11, 90}}}},
      {"a steady signal is one line",
       Columns(
           {{0, Extent::Of(30)}, {1, Extent::Of(30)}, {2, Extent::Of(30)}, {7, Extent::Of(30)}}),
       Join::Straight,
       {{{10, 70}, {17, 70}}}},
      {"a column before the first shown lies left of it",
       Columns({{-1, Extent::Of(0)}, {0, Extent::Of(100)}}),
       Join::Straight,
       {{{9, 100}, {9, 100}}, {{10, 0}, {10, 100}}}},
      {"nothing to draw", {}, Join::Straight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointer to member picks the signal, so one function draws each of them.
    EXPECT_EQ(SeriesLines(c.columns, &ChartColumn::adc, 0, 10, rows, c.join), c.lines);
  }
}

// Columns with window 1's band only: slice, band.
std::deque<ChartColumn> Banded(std::initializer_list<std::pair<long long, WindowBand>> of) {
  std::deque<ChartColumn> columns;
  for (const auto& [slice, band] : of) {
    ChartColumn c;
    c.slice = slice;
    c.samples = 1;
    c.bands[0] = band;
    columns.push_back(c);
  }
  return columns;
}

TEST(ChartBandRunsTest, TheBandsEdgesInPixels) {
  const PixelScale rows{0, 100, 100, 0};
  const WindowBand none{};
  struct Case {
    const char* what;
    std::deque<ChartColumn> columns;
    long long first;
    int width;
    std::vector<PixelRun> runs;
  };
  // Slice s is at x = 5 + s, and neighbouring columns with the same rows form one run. Between
  // 20..40 at slice 0 and 40..80 at slice 4 both bounds move evenly: slice 1 has 25..50, rows 75
  // to 50. A column that did not judge the window breaks the band: slice 6 leaves the gap between
  // 3 and 8 empty instead of bridging it.
  const Case cases[] = {
      {"one band over the columns and the gaps between them",
       Banded({{0, {20, 40}}, {3, {20, 40}}, {9, {20, 40}}}),
       0,
       20,
       {{5, 14, 60, 80}}},
      {"a new reference: the bounds carried over in a straight line",
       Banded({{0, {20, 40}}, {4, {40, 80}}}),
       0,
       10,
       {{5, 5, 60, 80}, {6, 6, 50, 75}, {7, 7, 40, 70}, {8, 8, 30, 65}, {9, 9, 20, 60}}},
      {"no band before the first column that judged the window, nor after the last",
       Banded({{0, none}, {2, {20, 40}}, {3, {20, 40}}, {6, none}, {8, {20, 40}}}),
       0,
       10,
       {{7, 8, 60, 80}, {13, 13, 60, 80}}},
      {"only the columns shown: the gap from a column left of them, cut at the right",
       Banded({{-4, {20, 40}}, {4, {20, 40}}, {12, {20, 40}}}),
       0,
       8,
       {{5, 12, 60, 80}}},
      {"a band of one count is one row", Banded({{1, {50, 50}}}), 0, 5, {{6, 6, 50, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BandRuns(c.columns, 0, c.first, 5, c.width, rows), c.runs);
    // Only window 0 has bands here, so a mixed-up window index would give runs where none belong.
    EXPECT_TRUE(BandRuns(c.columns, 1, c.first, 5, c.width, rows).empty());
  }
}

}  // namespace
}  // namespace test
}  // namespace tq58
