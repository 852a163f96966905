#pragma once
// The main window: the rendered MainForm with the window's life around it. Created, it wires
// the controls to their operations and runs the construction steps; first shown, FormShow;
// closed, FormClose. It owns the memory editor window, created hidden, and the chart window,
// built when it is first opened (most sessions never open it). The continuous read-out feeds
// the chart's samples from the start, whether the window is built, shown or not. From its
// first showing on, it follows the bus (BusWatch) on a timer of its own.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/App.h"
#include "chart/History.h"
#include "ui/qt/FormView.h"

namespace tq58 {

class BusWatch;
class ChartWindow;
class LiveFeed;
class TForm2;

class TForm1 final : public QWidget {
 public:
  explicit TForm1(App& app);
  ~TForm1() override;

  FormView& view() { return *view_; }
  TForm2& form2() { return *form2_; }
  // The chart window, built now if it is not yet.
  ChartWindow& chart();
  bool chartBuilt() const { return chart_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  App& app_;
  std::unique_ptr<FormView> view_;
  std::unique_ptr<TForm2> form2_;
  ChartHistory chartSamples_;  // the chart's, kept before the window is built
  std::unique_ptr<ChartWindow> chart_;
  std::unique_ptr<LiveFeed> feed_;
  std::unique_ptr<BusWatch> bus_;
  QPointer<QTimer> busTimer_;
  bool shown_ = false;
};

}  // namespace tq58
