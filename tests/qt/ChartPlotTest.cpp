// The painted chart, rendered in the offscreen platform: the window bands at the rows of their
// bounds, a spike of one read-out among thousands, the ticks of the axes as the data moves them.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "chart/Columns.h"
#include "chart/Scale.h"
#include "qt/ChartPlot.h"

namespace tq58 {
namespace {

constexpr Millis Period = 750;  // between two read-outs

ChartPlot::Names SomeNames() {
  ChartPlot::Names names;
  names.bands = {"Window 1", "Window 2", "Window 3"};
  names.adc = "ADC";
  names.adcRefStart = "ADC_RefStart";
  names.dac = "DAC output [V]";
  names.time = "Time [s]";
  names.output = "Switching output Q";
  names.sensorError = "Sensor error";
  return names;
}

// A steady signal with the given bands, one read-out every Period for the length.
std::vector<ChartSample> Steady(Millis length, WindowBands bands) {
  std::vector<ChartSample> samples;
  for (Millis t = 0; t <= length; t += Period) {
    ChartSample s;
    s.t = t;
    s.adc = 600;
    s.adcRefStart = 700;
    s.dac = 900;
    s.bands = bands;
    samples.push_back(s);
  }
  return samples;
}

const QColor Grid(226, 226, 226);

// A colour drawn with its transparency over another one.
QColor Over(const QColor& c, const QColor& under) {
  const auto mix = [&c](int channel, int base) {
    return base + (channel - base) * c.alpha() / 255;
  };
  return QColor(mix(c.red(), under.red()), mix(c.green(), under.green()),
                mix(c.blue(), under.blue()));
}
QColor OverWhite(const QColor& c) {
  return Over(c, Qt::white);
}

bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

class ChartPlotTest : public ::testing::Test {
 protected:
  ChartPlotTest() { plot.resize(800, 500); }

  void Feed(const std::vector<ChartSample>& samples) {
    for (const ChartSample& s : samples) plot.Add(s);
  }
  QImage Rendered() { return plot.grab().toImage(); }

  ChartPlot plot{SomeNames(), [](double) {}};
};

// Each band fills the rows from its lower bound's to its upper bound's and stops there.
TEST_F(ChartPlotTest, TheBandsFillTheRowsOfTheirBounds) {
  const WindowBands bands{{{300, 350}, {360, 420}, {}}};
  Feed(Steady(60'000, bands));
  const QImage image = Rendered();
  const PixelScale rows = plot.AdcRows();
  const QColor white(Qt::white);
  // Between the grid lines at 20 s and 30 s.
  const int x = plot.ColumnAt(25'000);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const QColor colour = OverWhite(ChartPlot::BandColour(k));
    const int top = rows.Pixel(bands[k].high);
    const int bottom = rows.Pixel(bands[k].low);
    ASSERT_LT(top, bottom);
    EXPECT_TRUE(Near(image.pixelColor(x, top), colour))
        << image.pixelColor(x, top).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(x, bottom), colour));
    EXPECT_EQ(image.pixelColor(x, top - 1), white);
    EXPECT_EQ(image.pixelColor(x, bottom + 1), white);
  }
  // The empty window is drawn nowhere: down the column only the plot's white and grid, the
  // two bands over them, and the lines of ADC, ADC_RefStart and the DAC.
  std::vector<QColor> allowed = {white, Grid};
  for (std::size_t k = 0; k < 2; ++k) {
    allowed.push_back(Over(ChartPlot::BandColour(k), white));
    allowed.push_back(Over(ChartPlot::BandColour(k), Grid));
  }
  const int lines[] = {rows.Pixel(600), rows.Pixel(600) + 1, rows.Pixel(700), rows.Pixel(900)};
  for (int y = plot.plotArea().top() + 1; y < plot.plotArea().bottom(); ++y) {
    if (std::find(std::begin(lines), std::end(lines), y) != std::end(lines)) continue;
    const QColor c = image.pixelColor(x, y);
    EXPECT_TRUE(
        std::any_of(allowed.begin(), allowed.end(), [&c](const QColor& a) { return Near(c, a); }))
        << "at row " << y << ": " << c.name().toStdString();
  }
}

// With half an hour on screen each pixel column holds several read-outs; one read-out far off
// the others is still drawn, down to its value.
TEST_F(ChartPlotTest, ASpikeOfOneReadOutStaysVisibleInHalfAnHour) {
  plot.SetSpan(LongestChartSpan);
  std::vector<ChartSample> samples = Steady(LongestChartSpan, {});
  // A read-out in the middle of its column, neither its first nor its last.
  const TimeColumns& cut = plot.columns().time();
  std::size_t i = samples.size() / 2;
  while (cut.Of(samples[i - 1].t) != cut.Of(samples[i + 1].t)) ++i;
  ChartSample& spike = samples[i];
  spike.adc = 50;
  Feed(samples);
  ASSERT_GT(static_cast<long long>(samples.size()), 2 * plot.plotArea().width());
  const QImage image = Rendered();
  const PixelScale rows = plot.AdcRows();
  const int x = plot.ColumnAt(spike.t);
  const QColor adc(200, 30, 30);
  for (const int value : {60, 200, 400, 590}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(image.pixelColor(x, rows.Pixel(value)), adc);
    EXPECT_NE(image.pixelColor(x - 3, rows.Pixel(value)), adc);
  }
}

// The time axis follows the newest read-out by whole columns and the counts' axis follows the
// values when autoscaled; the ticks stay at round values inside them.
TEST_F(ChartPlotTest, TheAxesFollowTheData) {
  Feed(Steady(90'000, {{{300, 350}, {}, {}}}));
  const ValueRange time = plot.timeRange();
  EXPECT_NEAR(time.high, 90.0, 0.2);
  EXPECT_NEAR(time.high - time.low, 60.0, 0.2);
  EXPECT_EQ(plot.ColumnAt(90'000), plot.plotArea().right());
  EXPECT_EQ(plot.ColumnAt(30'000), plot.plotArea().left() - 1);

  plot.SetAutoscale(true);
  const ValueRange counts = plot.adcRange();
  EXPECT_LT(counts.low, 300);
  EXPECT_GT(counts.low, 250);
  EXPECT_GT(counts.high, 700);
  EXPECT_LT(counts.high, 750);
  plot.SetAutoscale(false);
  EXPECT_EQ(plot.adcRange(), (ValueRange{0, 1023}));
}

}  // namespace
}  // namespace tq58
