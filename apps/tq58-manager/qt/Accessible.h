#pragma once
// What assistive technology (a screen reader, a GUI test tool) reads of the window and may
// do with it. Qt's own interfaces act on a widget behind the model's back: toggling a
// checkable button flips it without a click, so the handler never runs and the button shows
// a state nothing follows. A widget with a route attached gets an interface whose actions go
// into the binding instead, the way a click does. An action that may start an operation
// returns before it runs (the binding posts it), so the caller, waiting for its answer, is
// free to answer the operation's questions.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "model/Controls.h"

namespace tq58 {

struct AccessibleAction {
  QString name;  // one of QAccessibleActionInterface's names (pressAction(), toggleAction(), ...)
  std::function<void()> run;
};

// The role and actions of one widget. It is a child of the widget, so it lives exactly as
// long; attach it before the widget is first shown, as Qt keeps the interface it first made.
class AccessibleRoute final : public QObject {
 public:
  AccessibleRoute(QWidget& widget, QAccessible::Role role,
                  std::vector<AccessibleAction> actions = {});

  QAccessible::Role role;
  std::vector<AccessibleAction> actions;
  std::function<QString()> value;  // the value text, for a widget that has one but no text
};

// Makes Qt ask the routes first; harmless to call again.
void InstallAccessibleRoutes();

// The name read for a control: the caption of a control that shows one as its title (without
// the shortcut mark), otherwise its hint, for an up-down the name of its edit, and as the
// last resort the control's own name.
QString AccessibleName(const Control& control);

}  // namespace tq58
