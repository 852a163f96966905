#include "qt/InputGate.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

namespace tq58 {

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputGate::InputGate(QWidget& window) : window_(&window) {}

InputGate::~InputGate() {
  setOpen(true);
}

void InputGate::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  if (open)
    qApp->removeEventFilter(this);
  else
    qApp->installEventFilter(this);
}

bool InputGate::eventFilter(QObject* receiver, QEvent* event) {
  if (!IsInput(event->type()) || !receiver->isWidgetType()) return false;
  // Scrolling changes nothing the window stands for: on a small screen the user can still
  // bring the part of the window into view that shows what the operation does.
  if (qobject_cast<QScrollBar*>(receiver)) return false;
  // Other windows, such as a message box the operation shows, stay usable.
  return window_ && static_cast<QWidget*>(receiver)->window() == window_.data();
}

}  // namespace tq58
