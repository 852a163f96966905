#pragma once
// The main window: the rendered MainForm with the window's life around it. Created, it wires
// the controls to their operations and runs the construction steps; first shown, FormShow;
// closed, FormClose. It owns the memory editor window, created hidden, and the chart window,
// built when it is first opened (most sessions never open it). The continuous read-out feeds
// the chart's samples from the start, whether the window is built, shown or not. From its
// first showing on, it follows the bus (BusWatch) on a timer of its own.
// Its client area has the form's size; on a screen too small for it the window fits the
// screen's available area instead, its title bar on the screen, and the client area scrolls.

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "state/App.h"
#include "chart/History.h"
#include "qt/FormView.h"

namespace tq58 {

class BusWatch;
class ChartWindow;
class LiveFeed;
class TForm2;

class TForm1 final : public QWidget {
 public:
  // With `fitScreen` false the window keeps the form's size whatever the screen (a picture of
  // the window, not a window on a screen).
  explicit TForm1(App& app, bool fitScreen = true);
  ~TForm1() override;

  FormView& view() { return *view_; }
  TForm2& form2() { return *form2_; }
  // The chart window, built now if it is not yet.
  ChartWindow& chart();
  bool chartBuilt() const { return chart_ != nullptr; }
  // The scroll area that holds the client area, and the client area the controls sit in.
  QScrollArea& scrollArea() { return *scroll_; }
  QWidget& clientArea() { return *client_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Size and place for the screen the window is on. Once shown, a window that needs no
  // scrolling there is left where it is.
  void FitToScreen();
  QMargins FrameMargins() const;

 private:
  App& app_;
  bool fitScreen_;
  QScrollArea* scroll_;
  QWidget* client_;
  bool scrolls_ = false;
  QMetaObject::Connection screenRoom_;  // the room of the screen the window is on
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
