// The timer control: a QTimer, named as the control, that runs with the control's interval
// only while the control is enabled.

#include <QTimer>

#include "qt/Binding.h"

namespace tq58 {

namespace {

class TimerBinding final : public Binding {
 public:
  TimerBinding(Timer& timer, QWidget& parent, BindingContext& ctx)
      : Binding(timer, ctx), timer_(timer), qtimer_(new QTimer(&parent)) {
    qtimer_->setObjectName(QString::fromStdString(timer.name()));
    QObject::connect(qtimer_, &QTimer::timeout, qtimer_, [this] {
      UserAction([this] {
        if (timer_.onTimer) timer_.onTimer();
      });
    });
  }
  ~TimerBinding() override { delete qtimer_.data(); }

 private:
  void RenderWidget() override {
    qtimer_->setInterval(timer_.interval());
    if (!timer_.enabled())
      qtimer_->stop();
    else if (!qtimer_->isActive())
      qtimer_->start();
  }
  Timer& timer_;
  QPointer<QTimer> qtimer_;
};

}  // namespace

std::unique_ptr<Binding> MakeTimerBinding(Timer& timer, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<TimerBinding>(timer, parent, ctx);
}

}  // namespace tq58
