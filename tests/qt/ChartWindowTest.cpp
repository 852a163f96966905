// The chart window against the simulated bench on virtual time: opened by its button and by
// the console's words, fed by the continuous read-out, drawing its series and bands, and the
// values under the pointer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "TestDoubles.h"
#include "state/App.h"
#include "chart/Columns.h"
#include "chart/Csv.h"
#include "adapters/sim/SimBench.h"
#include "qt/ChartPlot.h"
#include "qt/ChartWindow.h"
#include "qt/TForm1.h"

namespace tq58 {
namespace {

// The column the plot draws the sample at; nullptr when it draws none there.
const ChartColumn* ColumnOf(const ChartPlot& plot, const ChartSample& s) {
  const long long slice = plot.columns().time().Of(s.t);
  for (const ChartColumn& c : plot.columns().columns())
    if (c.slice == slice) return &c;
  return nullptr;
}

// A mouse move over the widget at the point, as the platform sends it.
void MovePointer(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

class ChartWindowTest : public ::testing::Test {
 protected:
  ChartWindowTest() { window.show(); }

  QPushButton* Button(const Control& c) {
    return qobject_cast<QPushButton*>(window.view().WidgetOf(c));
  }
  void StartLive() {
    QTest::mouseClick(Button(app.form.bbConnect), Qt::LeftButton);
    app.form.sbAbfrage.setDown(true);
    app.form.sbAbfrage.Click();
  }
  // Timer1 as the window's timer fires it, 500 ms after the last read-out.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(app.form.Timer1.enabled());
      clock.Sleep(app.form.Timer1.interval());
      app.form.Timer1.onTimer();
    }
  }

  VirtualClock clock;
  test::RecordingHost host;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  App app{*bench, host, clock};
  TForm1 window{app};
};

TEST_F(ChartWindowTest, TheButtonOpensItAndLiveReadOutsDrawTheSeries) {
  ChartWindow& chart = window.chart();
  EXPECT_FALSE(chart.isVisible());
  QPushButton* button = Button(app.form.bGrafik);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Chart");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(chart.isVisible());
  EXPECT_EQ(chart.windowTitle(), "TQ58-Manager - Chart");

  StartLive();
  Ticks(6);

  const ChartPlot& plot = chart.plot();
  ASSERT_EQ(chart.history().samples().size(), 6u);
  EXPECT_EQ(plot.samples().size(), 6u);
  EXPECT_EQ(plot.columns().samples(), 6);
  const ChartSample& last = chart.history().samples().back();
  const ChartColumn* newest = ColumnOf(plot, last);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->adc.last, last.adc);
  EXPECT_EQ(newest->adcRefStart.last, last.adcRefStart);
  EXPECT_NEAR(newest->dacVolts.last, last.dacVolts(), 1e-9);
  EXPECT_EQ(newest->output.last, last.output() ? 1 : 0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(last.bands[k].empty());
    EXPECT_EQ(newest->bands[k], last.bands[k]);
  }
  // Fixed scales unless autoscale is chosen.
  EXPECT_EQ(plot.adcRange(), (ValueRange{0, 1023}));
  EXPECT_EQ(plot.dacRange(), (ValueRange{0, 10}));
  chart.SetAutoscale(true);
  EXPECT_LE(plot.adcRange().high, last.adcRefStart + 60);
  EXPECT_GT(plot.adcRange().low, 0);
}

// Most sessions never open the chart: the window is built when it is first opened, and shows
// the read-outs taken before, which the main window kept for it.
TEST_F(ChartWindowTest, IsBuiltWhenFirstOpenedAndShowsTheReadOutsBefore) {
  EXPECT_FALSE(window.chartBuilt());
  StartLive();
  Ticks(4);
  EXPECT_FALSE(window.chartBuilt());

  QTest::mouseClick(Button(app.form.bGrafik), Qt::LeftButton);
  ASSERT_TRUE(window.chartBuilt());
  ChartWindow& chart = window.chart();
  EXPECT_TRUE(chart.isVisible());
  ASSERT_EQ(chart.history().samples().size(), 4u);
  const ChartPlot& plot = chart.plot();
  ASSERT_EQ(plot.columns().samples(), 4);
  // The chart's 0 s is the first read-out, at the plot's left edge.
  EXPECT_EQ(plot.ColumnAt(chart.history().samples().front().t), plot.plotArea().left());
  for (const ChartSample& sample : chart.history().samples()) {
    const ChartColumn* column = ColumnOf(plot, sample);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->adc.last, sample.adc);
  }
  Ticks(1);
  EXPECT_EQ(plot.columns().samples(), 5);
  EXPECT_EQ(chart.history().samples().size(), 5u);
}

// The strip under the chart names both its lanes inside them, and draws no more than its lines
// and their names, under the main chart's plot, at the window's default size as at a small one.
TEST_F(ChartWindowTest, TheStripNamesBothLanesUnderTheChartAtAnySize) {
  ChartWindow& chart = window.chart();
  chart.ShowAndRaise();
  StartLive();
  Ticks(3);
  ChartPlot& plot = chart.plot();
  const QSize defaultSize = chart.size();
  for (const QSize size : {defaultSize, QSize(520, 360)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    chart.resize(size);
    QCoreApplication::processEvents();
    const QRect area = plot.plotArea();
    const QRect strip = plot.stripArea();
    EXPECT_GT(area.height(), 40) << "a chart squeezed to nothing";
    EXPECT_EQ(strip.left(), area.left());
    EXPECT_EQ(strip.right(), area.right());
    EXPECT_GT(strip.top(), area.bottom());
    EXPECT_LE(strip.bottom(), plot.height());

    const QImage image = plot.grab().toImage();
    const QColor background = plot.palette().window().color();
    const char* const names[2] = {"Switching output Q", "Sensor error"};
    const QColor colours[2] = {QColor(31, 119, 180), QColor(220, 0, 0)};
    const QString shown[2] = {plot.names().output, plot.names().sensorError};
    const ChartSample& newest = chart.history().samples().back();
    const bool bits[2] = {newest.output(), newest.sensorError()};
    for (std::size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(names[k]);
      EXPECT_EQ(shown[k].toStdString(), names[k]);
      const QRect box = plot.LaneNameBox(k);
      EXPECT_TRUE(strip.contains(box)) << "name outside the strip";
      // Between the lane's two levels, clear of its line whatever its bit shows.
      const auto [off, on] = plot.LaneRows(k);
      EXPECT_GT(box.top(), on);
      EXPECT_LT(box.bottom(), off);
      // The line at the level of the newest bit, in the lane's colour.
      EXPECT_EQ(image.pixelColor(plot.ColumnAt(newest.t), bits[k] ? on : off), colours[k]);
    }
    // Between the lanes nothing but the window's background: no box, no grid.
    const int between = (plot.LaneRows(0).second + plot.LaneRows(1).first) / 2;
    for (int x = strip.left(); x <= strip.right(); ++x)
      ASSERT_EQ(image.pixelColor(x, between), background) << "at x " << x;
  }
}

TEST_F(ChartWindowTest, TheConsoleWordsOpenIt) {
  app.form.Memo1.SetText("tubil");
  app.form.Memo1.onKeyDown();
  EXPECT_TRUE(window.chart().isVisible());
  EXPECT_EQ(app.form.Memo1.lines(),
            std::vector<std::string>{"Chart data output was activated temporarily!"});
}

TEST_F(ChartWindowTest, PauseFreezesTheDrawingNotTheData) {
  window.chart().ShowAndRaise();
  StartLive();
  Ticks(2);
  window.chart().SetPaused(true);
  Ticks(3);
  EXPECT_EQ(window.chart().plot().columns().samples(), 2);
  EXPECT_EQ(window.chart().history().samples().size(), 5u);
  window.chart().SetPaused(false);
  EXPECT_EQ(window.chart().plot().columns().samples(), 5);
}

TEST_F(ChartWindowTest, ThePointerShowsTheNearestReadOut) {
  ChartWindow& chart = window.chart();
  chart.ShowAndRaise();
  StartLive();
  Ticks(3);
  const ChartSample& first = chart.history().samples()[0];
  const ChartSample& second = chart.history().samples()[1];
  const double at = static_cast<double>(second.t - first.t) / 1000.0;
  chart.ShowValuesAt(at + 0.1);
  const std::string line = chart.pointerLine()->text().toStdString();
  EXPECT_NE(line.find("ADC " + std::to_string(second.adc) + ","), std::string::npos) << line;
  EXPECT_NE(line.find("ADC_RefStart " + std::to_string(second.adcRefStart)), std::string::npos);
  EXPECT_NE(line.find("window 0"), std::string::npos) << line;

  // The pointer over a sample's column, in the plot or the strip, shows that read-out.
  ChartPlot& plot = chart.plot();
  for (const int y : {plot.plotArea().center().y(), plot.stripArea().center().y()}) {
    chart.pointerLine()->clear();
    MovePointer(&plot, QPoint(plot.ColumnAt(second.t), y));
    EXPECT_EQ(chart.pointerLine()->text().toStdString(), line);
  }
}

TEST_F(ChartWindowTest, RecordsEveryReadOutToTheChosenFile) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("tq58-chart-" + std::to_string(::getpid()) + ".csv");
  ChartWindow& chart = window.chart();
  StartLive();
  Ticks(1);  // before the recording: not in the file
  ASSERT_TRUE(chart.StartRecording(file));
  Ticks(3);
  chart.StopRecording();
  Ticks(1);

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], CsvHeader());
  EXPECT_NE(lines[3].find("," + std::to_string(chart.history().samples()[3].adc) + ","),
            std::string::npos);
  EXPECT_FALSE(chart.StartRecording(std::filesystem::temp_directory_path()));
  EXPECT_FALSE(chart.recording());
  in.close();  // Windows removes no file that is open
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tq58
