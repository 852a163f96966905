#pragma once
// The chart window: the measurement and the reference over time with the three windows drawn
// as bands where the device judges the measurement, the switching output and the sensor error
// as a strip under it, the DAC output in volts on a second axis. The continuous read-out feeds
// it (through the LiveFeed the main window holds); it records to a CSV file on request. A
// window of its own beside the main window, whose fixed layout stays as it is; closing it only
// hides it, and the samples keep coming while it is hidden. Its samples are kept in a history
// that the main window owns, so a window built late shows the read-outs before it.

#include <QWidget>
#include <filesystem>
#include <memory>

#include "state/App.h"
#include "chart/Csv.h"
#include "chart/History.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tq58 {

class ChartPlot;

class ChartWindow final : public QWidget {
 public:
  // Shows the samples of history, and adds the following ones to it; its 0 s is the time of
  // the oldest sample there (or of the first one to come).
  ChartWindow(App& app, ChartHistory& history);
  ~ChartWindow() override;

  // One read-out: into the history and the recording and, unless paused or hidden, the chart.
  void Add(const ChartSample& sample);
  // Shows the window, or brings it to the front.
  void ShowAndRaise();

  // The choices of the window's controls.
  void SetPaused(bool paused);
  void SetSpan(Millis span);
  void SetAutoscale(bool on);
  // Records every following read-out into the file; false (and nothing recorded) when it
  // cannot be written.
  bool StartRecording(const std::filesystem::path& file);
  void StopRecording();
  bool recording() const { return recorder_.isOpen(); }

  // The values of the sample nearest to the time t on the chart's axis (seconds), in the
  // pointer line; empty when there is none.
  void ShowValuesAt(double seconds);

  const ChartHistory& history() const { return history_; }
  // The chart and its strip, as drawn.
  const ChartPlot& plot() const { return *plot_; }
  ChartPlot& plot() { return *plot_; }
  QLabel* pointerLine() const { return pointer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildChart();
  void BuildControls();
  // Draws the history anew: after a pause, a new span, or while the window was hidden.
  void Rebuild();
  bool Drawing() const;
  double Seconds(Millis t) const;
  void RecordClicked(bool on);

  App& app_;
  ChartHistory& history_;
  CsvRecorder recorder_;
  bool paused_ = false;
  bool haveOrigin_ = false;
  Millis origin_ = 0;  // the first sample's time: the chart's 0 s

  ChartPlot* plot_ = nullptr;
  QCheckBox* autoscaleBox_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QComboBox* spanBox_ = nullptr;
  QPushButton* recordButton_ = nullptr;
  QLabel* recordLine_ = nullptr;
  QLabel* pointer_ = nullptr;
};

}  // namespace tq58
