#include "qt/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <utility>

namespace tq58 {

namespace {

// VmHWM of /proc/self/status; 0 where there is none.
long long PeakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmHWM:")) continue;
    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

// Watches the window's platform window; the first expose is painted while it is handled, so
// the line is written on the next turn of the event loop.
class FirstExpose final : public QObject {
 public:
  FirstExpose(QWidget& window, QString file)
      : QObject(&window), window_(&window), file_(std::move(file)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* handle = qobject_cast<QWindow*>(watched);
    if (!done_ && event->type() == QEvent::Expose && handle && handle->isExposed()) {
      done_ = true;
      QMetaObject::invokeMethod(this, [this] { Report(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Report() {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    QFile out(file_);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
      out.write(QByteArray::number(static_cast<qlonglong>(now)) + ' ' +
                QByteArray::number(PeakResidentKiB()) + ' ' +
                QByteArray::number(window_->width()) + ' ' +
                QByteArray::number(window_->height()) + '\n');
    }
    QCoreApplication::exit(0);
  }

  QPointer<QWidget> window_;
  QString file_;
  bool done_ = false;
};

}  // namespace

void WatchFirstExpose(QWidget& window) {
  const QString file = qEnvironmentVariable(StartupProbeVariable);
  if (file.isEmpty()) return;
  window.winId();  // the platform window, made now instead of as the window is shown
  if (QWindow* handle = window.windowHandle())
    handle->installEventFilter(new FirstExpose(window, file));
}

}  // namespace tq58
