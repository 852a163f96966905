#include "qt/FormView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "qt/Accessible.h"
#include "qt/Colours.h"

namespace tq58 {

FormView::FormView(Form& form, QWidget& window, Host& host, QWidget* area)
    : form_(form),
      window_(window),
      context_{host, [this](const Control& c) { return WidgetOf(c); },
               [this] { return gate_.open(); }},
      gate_(window) {
  InstallAccessibleRoutes();
  // Without its own interface a plain QWidget window reads as a filler.
  new AccessibleRoute(
      window, window.windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
  // The window's font and palette first: the widgets are made with them, instead of each
  // taking them over (and laying its text out again) when they are set afterwards.
  RenderForm();
  for (const auto& owned : form.controls()) {
    Control& control = *owned;
    QWidget& client = area ? *area : window;
    QWidget* parent =
        control.parent() && control.parent() != &form ? WidgetOf(*control.parent()) : &client;
    std::unique_ptr<Binding> binding = MakeBinding(control, parent ? *parent : client, context_);
    if (!binding) continue;
    Binding* raw = binding.get();
    byControl_[&control] = raw;
    bindings_.push_back(std::move(binding));
    control.onChanged = [raw](Control&) { raw->Render(); };
  }
  form.onChanged = [this](Control&) { RenderForm(); };
  RenderAll();
}

FormView::~FormView() {
  form_.onChanged = nullptr;
  for (const auto& binding : bindings_) binding->control().onChanged = nullptr;
  // Children go before their parents.
  while (!bindings_.empty()) bindings_.pop_back();
}

QWidget* FormView::WidgetOf(const Control& control) const {
  const auto it = byControl_.find(&control);
  return it == byControl_.end() ? nullptr : it->second->widget();
}

void FormView::RenderAll() {
  RenderForm();
  for (const auto& binding : bindings_) binding->Render();
}

void FormView::RenderForm() {
  window_.setWindowTitle(QString::fromStdString(form_.caption()));
  // Palette and font reach every widget of the window: set again only when they change.
  if (!shownColour_ || *shownColour_ != form_.colour()) {
    QPalette palette;
    PaintRoles(palette, form_.colour(), {QPalette::Window});
    window_.setPalette(palette);
    window_.setAutoFillBackground(form_.colour() != Colour::Default);
    shownColour_ = form_.colour();
  }
  if (!shownFont_ || shownFont_->first != form_.fontName || shownFont_->second != form_.fontPixels) {
    window_.setFont(ModelFont(form_.fontName, form_.fontPixels, QFont::SansSerif));
    shownFont_.emplace(form_.fontName, form_.fontPixels);
  }
  gate_.setOpen(form_.enabled());
  if (onFormVisible) onFormVisible(form_.visible());
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                         screen->availableGeometry()));
}

}  // namespace tq58
