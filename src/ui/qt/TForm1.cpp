#include "ui/qt/TForm1.h"

#include <QCloseEvent>

#include "ui/BusWatch.h"
#include "ui/LiveFeed.h"
#include "ui/MainWindow.h"
#include "ui/qt/ChartWindow.h"
#include "ui/qt/TForm2.h"

namespace tq58 {

TForm1::TForm1(App& app)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      app_(app) {
  const Rect& client = app.form.place();
  setFixedSize(client.width, client.height);
  view_ = std::make_unique<FormView>(app.form, *this, app.host);
  WireMainForm(app);
  CreateMainForm(app);
  view_->RenderAll();
  form2_ = std::make_unique<TForm2>(app);
  feed_ = std::make_unique<LiveFeed>(app, [this](const ChartSample& s) {
    if (chart_)
      chart_->Add(s);
    else
      chartSamples_.Add(s);
  });
  app.onShowChart = [this] { chart().ShowAndRaise(); };
  bus_ = std::make_unique<BusWatch>(app);
  busTimer_ = new QTimer(this);
  busTimer_->setObjectName("busWatch");
  busTimer_->setTimerType(Qt::PreciseTimer);
  busTimer_->setInterval(static_cast<int>(BusTickMs));
  connect(busTimer_, &QTimer::timeout, this,
          [this] { RunReportingErrors(app_.host, [this] { bus_->Tick(); }); });
  CentreOnScreen(*this);
}

TForm1::~TForm1() {
  app_.onShowChart = nullptr;
}

ChartWindow& TForm1::chart() {
  if (!chart_) chart_ = std::make_unique<ChartWindow>(app_, chartSamples_);
  return *chart_;
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  RunReportingErrors(app_.host, [this] { FormShow(app_); });
  view_->RenderAll();
  // What the port search has found is known; from now on the window follows the bus.
  busTimer_->start();
}

// Closing the main window ends the program, the memory editor with it. A disabled window,
// busy with an operation that must not be interrupted, cannot be closed; nor can the window
// while an operation handles pending events (closing would close the adapter under it).
void TForm1::closeEvent(QCloseEvent* event) {
  if (!view_->TakesInput() || app_.Busy) {
    event->ignore();
    return;
  }
  RunReportingErrors(app_.host, [this] { FormClose(app_); });
  busTimer_->stop();
  form2_->hide();
  if (chart_) chart_->hide();
  event->accept();
}

}  // namespace tq58
