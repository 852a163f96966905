/*
 * Holds what the bindings between a model control and its widget have in common. Model changes
 * reach the widget through Render, which raises a flag while it paints; user input reaches the
 * model through UserAction, which does nothing while that flag is up, so a repaint cannot come
 * back as input. Requests from assistive technology pass a further check of the form before they
 * join the same path. MakeBinding picks the binding that fits a control's kind.
 */
#include "qt/Binding.h"

#include <QMetaObject>
#include <exception>
#include <utility>

#include "qt/Accessible.h"

namespace tq58 {

Binding::Binding(Control& control, BindingContext& context)
    : control_(control), context_(context) {}

Binding::~Binding() {
  // The pointer is null when Qt has already deleted the widget, for instance along with its
  // parent; deleting it again is avoided that way.
  if (!widget_) return;
  // This binding is half gone: nothing the widget emits while it dies may reach it.
  QObject::disconnect(widget_.data(), nullptr, widget_.data(), nullptr);
  delete widget_.data();
}

void Binding::SetWidget(QWidget* widget) {
  widget_ = widget;
  widget->setObjectName(QString::fromStdString(control_.name()));
}

void Binding::Render() {
  RenderPart([this] { RenderWidget(); });
}

// Puts back the former flag instead of clearing it, so that a part painted inside a full render
// does not end the outer guard early.
void Binding::RenderPart(const std::function<void()>& paint) {
  const bool outer = rendering_;
  rendering_ = true;
  paint();
  rendering_ = outer;
}

// With resync, Render runs after the action even if the action threw, as the error is caught and
// shown first. The action must therefore leave this binding alive.
void Binding::UserAction(const std::function<void()>& action, bool resync) {
  if (rendering_) return;
  RunReportingErrors(context_.host, action);
  if (resync) Render();
}

void Binding::AssistedAction(const std::function<void()>& action) {
  // A context without a takesInput function counts as one that takes input.
  if (context_.takesInput && !context_.takesInput()) {
    Render();  // the widget may already show what was refused
    return;
  }
  UserAction(action);
}

void Binding::AssistedPress(std::function<void()> action) {
  if (!widget_ || (context_.takesInput && !context_.takesInput())) {
    Render();
    return;
  }
  // Posted to the widget: a widget gone meanwhile (and its binding with it) takes the call
  // with it.
  QMetaObject::invokeMethod(
      widget_.data(), [this, action = std::move(action)] { AssistedAction(action); },
      Qt::QueuedConnection);
}

void Binding::RenderCommon() {
  QWidget* w = widget();
  if (!w) return;
  const Rect& r = control_.place();
  w->setGeometry(r.left, r.top, r.width, r.height);
  w->setEnabled(control_.enabled() && !control_.held());
  w->setHidden(!control_.visible());
  w->setToolTip(QString::fromStdString(control_.hint()));
  const QString name = AccessibleName(control_);
  // Qt announces a name change on every call of the setter, so an unchanged name is not set again
  // at each render.
  if (w->accessibleName() != name) w->setAccessibleName(name);
}

// The casts rely on kind() matching the control's real class. A null result means that the control
// gets no binding here, so callers have to allow for it.
std::unique_ptr<Binding> MakeBinding(Control& control, QWidget& parent, BindingContext& ctx) {
  switch (control.kind()) {
    case ControlKind::GroupBox:
      return MakeGroupBinding(static_cast<GroupBox&>(control), parent, ctx);
    case ControlKind::Label:
      return MakeLabelBinding(static_cast<Label&>(control), parent, ctx);
    case ControlKind::Button:
      return MakeButtonBinding(static_cast<Button&>(control), parent, ctx);
    case ControlKind::SpeedButton:
      return MakeButtonBinding(static_cast<SpeedButton&>(control), parent, ctx);
    case ControlKind::Edit:
      return MakeEditBinding(static_cast<Edit&>(control), parent, ctx);
    case ControlKind::UpDown:
      return MakeUpDownBinding(static_cast<UpDown&>(control), parent, ctx);
    case ControlKind::ComboBox:
      return MakeComboBinding(static_cast<ComboBox&>(control), parent, ctx);
    case ControlKind::Memo:
      return MakeMemoBinding(static_cast<Memo&>(control), parent, ctx);
    case ControlKind::ProgressBar:
      return MakeProgressBinding(static_cast<ProgressBar&>(control), parent, ctx);
    case ControlKind::Timer:
      return MakeTimerBinding(static_cast<Timer&>(control), parent, ctx);
    case ControlKind::Form:
    case ControlKind::FileDialog:
      break;  // the form is the window itself; dialogs are the host's
  }
  return nullptr;
}

// Exceptions must not travel through Qt's event loop, so whatever the action throws ends here,
// including types not derived from std::exception.
void RunReportingErrors(Host& host, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    host.ShowError(e.what());
  } catch (...) {
    host.ShowError("Unknown error");
  }
}

}  // namespace tq58
