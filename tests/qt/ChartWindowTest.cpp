// The chart window against the simulated bench on virtual time: opened by its button and by
// the console's words, fed by the continuous read-out, drawing its series and bands, and the
// values under the pointer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QAreaSeries>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>
#include <filesystem>
#include <fstream>

#include "TestDoubles.h"
#include "app/App.h"
#include "chart/Csv.h"
#include "sim/SimBench.h"
#include "ui/qt/ChartWindow.h"
#include "ui/qt/TForm1.h"

namespace tq58 {
namespace {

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

  const ChartWindow::Series& s = chart.series();
  ASSERT_EQ(chart.history().samples().size(), 6u);
  EXPECT_EQ(s.adc->count(), 6);
  EXPECT_EQ(s.adcRefStart->count(), 6);
  EXPECT_EQ(s.dac->count(), 6);
  const ChartSample& last = chart.history().samples().back();
  EXPECT_EQ(s.adc->at(5).y(), last.adc);
  EXPECT_EQ(s.adcRefStart->at(5).y(), last.adcRefStart);
  EXPECT_NEAR(s.dac->at(5).y(), last.dacVolts(), 1e-9);
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(s.bands[k]->upperSeries()->count(), 6);
    EXPECT_EQ(s.bands[k]->lowerSeries()->at(5).y(), last.bands[k].low);
    EXPECT_EQ(s.bands[k]->upperSeries()->at(5).y(), last.bands[k].high);
  }
  EXPECT_GT(s.output->count(), 0);
  // Fixed scales unless autoscale is chosen.
  EXPECT_EQ(chart.adcAxis()->min(), 0);
  EXPECT_EQ(chart.adcAxis()->max(), 1023);
  EXPECT_EQ(chart.dacAxis()->max(), 10);
  chart.SetAutoscale(true);
  EXPECT_LE(chart.adcAxis()->max(), last.adcRefStart + 60);
  EXPECT_GT(chart.adcAxis()->min(), 0);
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
  const ChartWindow::Series& s = chart.series();
  ASSERT_EQ(s.adc->count(), 4);
  EXPECT_EQ(s.adc->at(0).x(), 0);  // the chart's 0 s is the first read-out
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.adc->at(i).y(), chart.history().samples()[static_cast<std::size_t>(i)].adc);
  Ticks(1);
  EXPECT_EQ(s.adc->count(), 5);
  EXPECT_EQ(chart.history().samples().size(), 5u);
}

// The strip under the chart names both its lanes inside them, and draws no more than its plot
// area, which lies under the main chart's, at the window's default size as at a small one.
TEST_F(ChartWindowTest, TheStripNamesBothLanesUnderTheChartAtAnySize) {
  ChartWindow& chart = window.chart();
  chart.ShowAndRaise();
  StartLive();
  Ticks(3);
  QChartView* mainView = nullptr;
  QChartView* stripView = nullptr;
  for (QChartView* view : chart.findChildren<QChartView*>())
    (view->chart() == chart.strip() ? stripView : mainView) = view;
  ASSERT_NE(mainView, nullptr);
  ASSERT_NE(stripView, nullptr);
  // A plot area in the window's coordinates.
  const auto inWindow = [&chart](QChartView* view, const QRectF& area) {
    const QRect r = view->mapFromScene(view->chart()->mapToScene(area)).boundingRect();
    return QRect(view->viewport()->mapTo(&chart, r.topLeft()), r.size());
  };
  const QSize defaultSize = chart.size();
  for (const QSize size : {defaultSize, QSize(520, 360)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    chart.resize(size);
    QCoreApplication::processEvents();
    const QRect plot = inWindow(mainView, chart.chart()->plotArea());
    const QRect strip = inWindow(stripView, chart.strip()->plotArea());
    EXPECT_NEAR(strip.left(), plot.left(), 1);
    EXPECT_NEAR(strip.right(), plot.right(), 1);
    EXPECT_GT(strip.top(), plot.bottom());
    // No box: nothing drawn but the lines and their names.
    EXPECT_FALSE(chart.strip()->isBackgroundVisible());
    EXPECT_FALSE(chart.strip()->isPlotAreaBackgroundVisible());
    for (const QAbstractAxis* axis : chart.strip()->axes()) {
      EXPECT_FALSE(axis->isGridLineVisible());
      EXPECT_FALSE(axis->isLineVisible());
      EXPECT_FALSE(axis->labelsVisible());
    }

    const char* const names[2] = {"Switching output Q", "Sensor error"};
    QLineSeries* const lanes[2] = {chart.series().output, chart.series().sensorError};
    const QRectF stripArea = chart.strip()->plotArea();
    for (std::size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(names[k]);
      const QGraphicsSimpleTextItem* name = chart.laneName(k);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text().toStdString(), names[k]);
      EXPECT_TRUE(name->isVisible());
      const QRectF box = name->mapRectToItem(chart.strip(), name->boundingRect());
      EXPECT_TRUE(stripArea.contains(box)) << "name outside the plot area";
      // Between the lane's two levels, clear of its line whatever its bit shows.
      const auto [off, on] = ChartWindow::LaneLevels(k);
      EXPECT_TRUE(lanes[k]->at(0).y() == off || lanes[k]->at(0).y() == on);
      const double offY = chart.strip()->mapToPosition({0, off}, lanes[k]).y();
      const double onY = chart.strip()->mapToPosition({0, on}, lanes[k]).y();
      EXPECT_GT(box.top(), onY);
      EXPECT_LT(box.bottom(), offY);
    }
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
  EXPECT_EQ(window.chart().series().adc->count(), 2);
  EXPECT_EQ(window.chart().history().samples().size(), 5u);
  window.chart().SetPaused(false);
  EXPECT_EQ(window.chart().series().adc->count(), 5);
}

TEST_F(ChartWindowTest, ThePointerShowsTheNearestReadOut) {
  ChartWindow& chart = window.chart();
  chart.ShowAndRaise();
  StartLive();
  Ticks(3);
  const ChartSample& second = chart.history().samples()[1];
  const double at = chart.series().adc->at(1).x();
  chart.ShowValuesAt(at + 0.1);
  const std::string line = chart.pointerLine()->text().toStdString();
  EXPECT_NE(line.find("ADC " + std::to_string(second.adc) + ","), std::string::npos) << line;
  EXPECT_NE(line.find("ADC_RefStart " + std::to_string(second.adcRefStart)), std::string::npos);
  EXPECT_NE(line.find("window 0"), std::string::npos) << line;

  // The view maps the pointer to the chart's time.
  auto* view = chart.findChild<QChartView*>();
  ASSERT_NE(view, nullptr);
  chart.pointerLine()->clear();
  const QPoint centre = view->viewport()->rect().center();
  QMouseEvent move(QEvent::MouseMove, QPointF(centre),
                   view->viewport()->mapToGlobal(QPointF(centre)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  EXPECT_FALSE(chart.pointerLine()->text().isEmpty());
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
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tq58
