#pragma once
// The chart itself, painted: ADC and ADC_RefStart over time on the left axis with the three
// windows as bands, the DAC output in volts on the right axis, the legend above, and under
// the plot the strip of the switching output and the sensor error, each bit in a lane of its
// own named inside it, on the plot's time scale. It keeps its own copy of the samples it
// shows, so that a paused chart stays as it was; it draws them per pixel column (chart/Columns),
// the first, last, lowest and highest of each series there, never sample by sample.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <utility>

#include "chart/Columns.h"
#include "chart/History.h"
#include "chart/Sample.h"
#include "chart/Scale.h"

class QPainter;

namespace tq58 {

class ChartPlot final : public QWidget {
 public:
  // The names the chart shows: the legend's, the axes' and the lanes'.
  struct Names {
    std::array<QString, 3> bands;
    QString adc;
    QString adcRefStart;
    QString dac;  // the series and the right axis
    QString time;
    QString output;
    QString sensorError;
  };
  // pointerMoved gets the chart's time under the pointer, in seconds.
  ChartPlot(Names names, std::function<void(double)> pointerMoved);

  // The chart's 0 s, the time shown and the scales.
  void SetOrigin(Millis origin);
  void SetSpan(Millis span);
  void SetAutoscale(bool on);
  // Shows these samples (those within the span), in place of any before.
  void Show(const std::deque<ChartSample>& samples);
  // Adds one after the others and drops those older than the span before it.
  void Add(const ChartSample& sample);

  const std::deque<ChartSample>& samples() const { return samples_; }
  const Names& names() const { return names_; }

  // Where the chart draws, in the widget's pixels: the plot, with the first column of the
  // time axis at its left edge, and the strip under it.
  QRect plotArea() const { return Layout().plot; }
  QRect stripArea() const { return Layout().strip; }
  // The columns drawn, for the plot's present width; the slice of the plot's left column.
  const ChartColumns& columns() const;
  long long firstSlice() const;
  // The pixel column of a time (may lie outside the plot).
  int ColumnAt(Millis t) const;
  // The axes' ranges: time in seconds on the chart's clock, ADC in counts, DAC in volts.
  ValueRange timeRange() const;
  ValueRange adcRange() const;
  ValueRange dacRange() const;
  // The rows of the left axis' counts in the plot.
  PixelScale AdcRows() const;
  // A lane of the strip (0 the switching output, 1 the sensor error): the rows of its line
  // when the bit is clear and when it is set, and its name's box.
  std::pair<int, int> LaneRows(std::size_t lane) const;
  QRect LaneNameBox(std::size_t lane) const;

  static QColor BandColour(std::size_t window);

  QSize sizeHint() const override { return {800, 480}; }
  QSize minimumSizeHint() const override { return {240, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct Geometry {
    QRect card;  // the chart's white background
    QRect legend;
    QRect plot;
    QRect strip;
  };
  Geometry Layout() const;
  // The columns for a plot of this width, made anew from the samples when it changed.
  const ChartColumns& ColumnsFor(int width) const;
  long long FirstSlice(const ChartColumns& columns) const;
  ValueRange AdcRangeOf(const ChartColumns& columns) const;
  ValueRange DacRangeOf(const ChartColumns& columns) const;
  PixelScale LaneScale(const QRect& strip, std::size_t lane) const;
  void DropOld();

  void PaintLegend(QPainter& p, const QRect& legend) const;
  void PaintPlot(QPainter& p, const Geometry& g) const;
  void PaintStrip(QPainter& p, const Geometry& g) const;

  Names names_;
  std::function<void(double)> pointerMoved_;
  Millis origin_ = 0;
  Millis span_ = DefaultChartSpan;
  bool autoscale_ = false;
  std::deque<ChartSample> samples_;
  mutable ChartColumns columns_;
  mutable bool columnsValid_ = false;
};

}  // namespace tq58
