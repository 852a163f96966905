/*
 * Gives widgets that carry an AccessibleRoute an accessibility interface that takes its role,
 * value and actions from that route. Qt calls the installed factory with an object, the factory
 * looks for a route among the object's children, and a null answer leaves the object to the other
 * factories. The interface tries the route first and falls back on Qt's own widget behaviour for
 * the rest. AccessibleName works apart from this, on the model's control alone.
 */
#include "qt/Accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPointer>
#include <utility>

namespace tq58 {

namespace {

class RoutedAccessible final : public QAccessibleWidget {
 public:
  RoutedAccessible(QWidget* widget, AccessibleRoute& route)
      : QAccessibleWidget(widget, route.role), route_(&route) {}

  // The plain widget interface knows nothing of buttons, so their pressed and checked states are
  // added here, read from the widget at each query.
  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
      st.pressed = button->isDown();
      st.checkable = button->isCheckable();
      st.checked = button->isChecked();
    }
    return st;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value && route_ && route_->value) return route_->value();
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (route_ && widget()->isEnabled())
      for (const AccessibleAction& action : route_->actions) names << action.name;
    return names + QAccessibleWidget::actionNames();
  }

  // The first route action with this name wins. A name the route does not have, such as Qt's own
  // for setting the focus, goes to the base class.
  void doAction(const QString& name) override {
    if (route_) {
      for (const AccessibleAction& action : route_->actions) {
        if (action.name != name) continue;
        if (!widget()->isEnabled()) return;  // refused, as a disabled widget takes no click
        // The route's action may delete it with the widget; run a copy.
        const std::function<void()> run = action.run;
        run();
        return;
      }
    }
    QAccessibleWidget::doAction(name);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Becomes null when the route is destroyed, which can happen while Qt still holds this
  // interface, hence the checks before each use.
  QPointer<AccessibleRoute> route_;
};

// Looks at direct children only and takes the first route found. AccessibleRoute has no Q_OBJECT
// macro, which qobject_cast would need, so the cast is dynamic.
AccessibleRoute* RouteOf(QObject* object) {
  for (QObject* child : object->children())
    if (auto* route = dynamic_cast<AccessibleRoute*>(child)) return route;
  return nullptr;
}

QAccessibleInterface* RoutedFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  AccessibleRoute* route = RouteOf(object);
  if (!route) return nullptr;
  return new RoutedAccessible(static_cast<QWidget*>(object), *route);
}

// "&Verbinden" reads "Verbinden"; "&&" stands for one ampersand.
QString WithoutShortcutMark(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Skips the mark and copies what follows it unchecked, so "A&&B" gives "A&B". An ampersand at
    // the very end has nothing to mark and is kept.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

bool CaptionIsTitle(ControlKind kind) {
  switch (kind) {
    case ControlKind::Form:
    case ControlKind::GroupBox:
    case ControlKind::Label:
    case ControlKind::Button:
    case ControlKind::SpeedButton:
      return true;
    default:
      return false;  // an edit's caption is its content
  }
}

}  // namespace

AccessibleRoute::AccessibleRoute(QWidget& widget, QAccessible::Role r,
                                 std::vector<AccessibleAction> a)
    : QObject(&widget), role(r), actions(std::move(a)) {}

void InstallAccessibleRoutes() {
  // Factories installed later are asked first, so this one comes before the widget module's,
  // which QApplication installs.
  QAccessible::installFactory(&RoutedFactory);
}

QString AccessibleName(const Control& control) {
  if (CaptionIsTitle(control.kind()) && !control.caption().empty())
    return WithoutShortcutMark(QString::fromStdString(control.caption()));
  if (!control.hint().empty()) return QString::fromStdString(control.hint());
  // Goes one level deep at most, as an edit is no up-down: without hints on either, udData reads
  // "edData".
  if (control.kind() == ControlKind::UpDown)
    return AccessibleName(static_cast<const UpDown&>(control).edit());
  return QString::fromStdString(control.name());
}

}  // namespace tq58
