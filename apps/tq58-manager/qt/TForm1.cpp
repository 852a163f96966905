#include "qt/TForm1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include "state/BusWatch.h"
#include "state/LiveFeed.h"
#include "state/MainWindow.h"
#include "qt/ChartWindow.h"
#include "qt/ScreenFit.h"
#include "qt/TForm2.h"

namespace tq58 {

namespace {

// A title bar and border before the window manager has drawn any (the window is not shown).
constexpr QMargins UsualFrame{4, 32, 4, 4};

}  // namespace

TForm1::TForm1(App& app, bool fitScreen)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      app_(app),
      fitScreen_(fitScreen),
      scroll_(new QScrollArea(this)),
      client_(new QWidget) {
  const Rect& client = app.form.place();
  setFixedSize(client.width, client.height);
  // The client area of the form's size, in a scroll area as large as the window: on a screen
  // with room for the window it fills it exactly and nothing scrolls.
  client_->setObjectName("clientArea");
  client_->setFixedSize(client.width, client.height);
  scroll_->setObjectName("clientScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(client_);
  scroll_->setGeometry(0, 0, client.width, client.height);
  view_ = std::make_unique<FormView>(app.form, *this, app.host, client_);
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
  FitToScreen();
}

QMargins TForm1::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins drawn(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  return isVisible() || !drawn.isNull() ? drawn : UsualFrame;
}

void TForm1::FitToScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const Rect& client = app_.form.place();
  const QSize content(client.width, client.height);
  if (!fitScreen_) {
    if (!isVisible()) CentreOnScreen(*this);
    return;
  }
  const WindowFit fit =
      tq58::FitToScreen(screen->availableGeometry(), content, FrameMargins(),
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));
  // Shown whole already and whole on this screen too: it stays where it is.
  if (isVisible() && !fit.scrolls && !scrolls_) return;
  scrolls_ = fit.scrolls;
  // Without room to spare the scroll area would keep bars it once needed: none unless it scrolls.
  const Qt::ScrollBarPolicy bars = fit.scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  scroll_->setHorizontalScrollBarPolicy(bars);
  scroll_->setVerticalScrollBarPolicy(bars);
  setFixedSize(fit.geometry.size());
  scroll_->setGeometry(0, 0, fit.geometry.width(), fit.geometry.height());
  setGeometry(fit.geometry);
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
  // Fitted again once the frame the window manager draws is known, and whenever the screen
  // or its room changes.
  if (QWindow* handle = windowHandle()) {
    const auto follow = [this](QScreen* screen) {
      disconnect(screenRoom_);
      if (screen)
        screenRoom_ = connect(screen, &QScreen::availableGeometryChanged, this,
                              [this] { FitToScreen(); });
    };
    follow(handle->screen());
    connect(handle, &QWindow::screenChanged, this, [this, follow](QScreen* screen) {
      follow(screen);
      FitToScreen();
    });
  }
  QTimer::singleShot(0, this, [this] { FitToScreen(); });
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
