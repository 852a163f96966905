#pragma once
// One control of a form model and the widget that shows it. The model is the truth: every
// change of the control re-renders its widget, and a user action on the widget goes into
// the control's entry point (Click, Toggle, ClickArrow, UserTyped, UserSelect, ...), never
// straight to an operation.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "state/Host.h"
#include "model/Controls.h"

namespace tq58 {

// What a binding may ask of the form it belongs to.
struct BindingContext {
  Host& host;  // errors escaping a user action are shown here
  std::function<QWidget*(const Control&)> widgetOf;
  // Whether the window takes the user's input; a disabled form keeps its widgets enabled.
  std::function<bool()> takesInput;
};

class Binding {
 public:
  Binding(Control& control, BindingContext& context);
  virtual ~Binding();  // takes its widget with it
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  Control& control() const { return control_; }
  QWidget* widget() const { return widget_.data(); }

  // Model -> widget. Signals the widget emits meanwhile are not user actions.
  void Render();

 protected:
  virtual void RenderWidget() = 0;
  void SetWidget(QWidget* widget);
  BindingContext& context() const { return context_; }
  bool rendering() const { return rendering_; }
  // Widget -> model: runs the action unless the widget only echoes a render, and shows an
  // escaping error in the standard error box. With resync the widget is then brought back
  // in line with the model, which may have refused what the widget already shows.
  void UserAction(const std::function<void()>& action, bool resync = true);
  // An action asked for by assistive technology instead of the mouse or the keyboard. It
  // bypasses the window's input filter, so it is refused here while the form takes no input.
  void AssistedAction(const std::function<void()>& action);
  // The same, asked for by a press or a step: refused at once while the form takes no input,
  // else run on the next turn of the event loop (refused then if the form has turned busy),
  // as a button pressed this way clicks. The caller gets its answer before the action runs,
  // so an operation's question can be answered by the same caller.
  void AssistedPress(std::function<void()> action);
  // A part of a render, such as lines added to a long text, under Render's echo guard.
  void RenderPart(const std::function<void()>& paint);
  // Place, enabled, visible, hint and the name assistive technology reads, which every
  // visual control has.
  void RenderCommon();

 private:
  Control& control_;
  BindingContext& context_;
  QPointer<QWidget> widget_;
  bool rendering_ = false;
};

// The widget for the control's kind, created inside parent.
std::unique_ptr<Binding> MakeBinding(Control& control, QWidget& parent, BindingContext& context);

// The binding families.
std::unique_ptr<Binding> MakeGroupBinding(GroupBox& group, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeLabelBinding(Label& label, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeButtonBinding(Button& button, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeProgressBinding(ProgressBar& bar, QWidget& parent,
                                             BindingContext& ctx);
std::unique_ptr<Binding> MakeEditBinding(Edit& edit, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeUpDownBinding(UpDown& upDown, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeComboBinding(ComboBox& combo, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeMemoBinding(Memo& memo, QWidget& parent, BindingContext& ctx);
std::unique_ptr<Binding> MakeTimerBinding(Timer& timer, QWidget& parent, BindingContext& ctx);

// Runs an action for the user; an exception that escapes it is shown by the host.
void RunReportingErrors(Host& host, const std::function<void()>& action);

}  // namespace tq58
