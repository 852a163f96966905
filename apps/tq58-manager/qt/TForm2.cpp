/*
 * Keeps the window and the model's form in step in both directions: the view reports the form's
 * visibility to Follow, and closeEvent writes it back to the model.
 */
#include "qt/TForm2.h"

#include <QCloseEvent>

namespace tq58 {

TForm2::TForm2(App& app)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      app_(app) {
  // Only the main window's closing ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  const Rect& client = app.form2.place();
  setFixedSize(client.width, client.height);
  view_ = std::make_unique<FormView>(app.form2, *this, app.host);
  CentreOnScreen(*this);
  view_->onFormVisible = [this](bool visible) { Follow(visible); };
  // Catches up with a form that was already visible before the callback was set.
  Follow(app.form2.visible());
}

TForm2::~TForm2() = default;

void TForm2::Follow(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  show();
  raise();
  activateWindow();
}

void TForm2::closeEvent(QCloseEvent* event) {
  // Without this the model would still count the form as visible after the window is gone.
  app_.form2.setVisible(false);
  event->accept();
}

}  // namespace tq58
