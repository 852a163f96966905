#pragma once
// Renders a form model into a window: one widget per control at its place, bound both ways,
// and the form's own caption, colour, font and enabled state on the window. A disabled form
// keeps its look and only stops taking input.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "state/Host.h"
#include "model/Form.h"
#include "qt/Binding.h"
#include "qt/InputGate.h"

namespace tq58 {

class FormView {
 public:
  // The form's controls go into `area` (the window itself unless the window holds its client
  // area in a widget of its own).
  FormView(Form& form, QWidget& window, Host& host, QWidget* area = nullptr);
  ~FormView();
  FormView(const FormView&) = delete;
  FormView& operator=(const FormView&) = delete;

  // The widget showing the control; nullptr for the form itself and non-visual controls.
  QWidget* WidgetOf(const Control& control) const;
  // Whether the window takes the user's input (the form is enabled).
  bool TakesInput() const { return gate_.open(); }

  // Renders everything again. Needed after steps that change the plain fields which do not
  // report (readOnly, digitsOnly, the font fields).
  void RenderAll();

  // The form's visible flag; the main window leaves it alone, a dialog follows it.
  std::function<void(bool visible)> onFormVisible;

 private:
  void RenderForm();

  Form& form_;
  QWidget& window_;
  BindingContext context_;
  InputGate gate_;
  std::vector<std::unique_ptr<Binding>> bindings_;  // parents before children
  std::unordered_map<const Control*, Binding*> byControl_;
  // The form's colour and font (name, pixels) as last put on the window.
  std::optional<Colour> shownColour_;
  std::optional<std::pair<std::string, int>> shownFont_;
};

// Puts the window in the middle of the screen's available area.
void CentreOnScreen(QWidget& window);

}  // namespace tq58
