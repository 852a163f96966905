// The log memo. Operations append lines at the end; the user may also type into it, and
// each key goes to the memo's key-down handler before it changes the text, as the console
// reads the text as it stood.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "ui/qt/Binding.h"
#include "ui/qt/Colours.h"

namespace tq58 {

namespace {

class MemoEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> onKeyDown;
  std::function<void()> onDoubleClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (onKeyDown) onKeyDown();
    QPlainTextEdit::keyPressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (onDoubleClick) onDoubleClick();
  }
};

class MemoBinding final : public Binding {
 public:
  MemoBinding(Memo& memo, QWidget& parent, BindingContext& ctx) : Binding(memo, ctx), memo_(memo) {
    SetWidget(edit_ = new MemoEdit(&parent));
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No resync after these: what the handlers change reaches the widget through the model,
    // and a resync would take back a line break the user has just typed.
    edit_->onKeyDown = [this] {
      UserAction(
          [this] {
            if (memo_.onKeyDown) memo_.onKeyDown();
          },
          false);
    };
    edit_->onDoubleClick = [this] {
      UserAction(
          [this] {
            if (memo_.onDblClick) memo_.onDblClick();
          },
          false);
    };
    // textChanged also follows setPlainText; Binding::UserAction drops those echoes.
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] { TakeTyped(); });
  }

 private:
  // The typed text becomes the model's lines. The model keeps no trailing empty line, so
  // while it takes the text over, the widget is left as the user has it.
  void TakeTyped() {
    syncing_ = true;
    UserAction([this] { memo_.SetText(edit_->toPlainText().toStdString()); });
    syncing_ = false;
  }
  void RenderWidget() override {
    RenderCommon();
    edit_->setFont(ModelFont(memo_.fontName, memo_.fontPixels, QFont::TypeWriter));
    QPalette palette;
    PaintRoles(palette, memo_.colour(), {QPalette::Base});
    edit_->setPalette(palette);
    if (!syncing_) ShowLines();
  }
  void ShowLines() {
    const QString text = QString::fromStdString(memo_.Text());
    const QString shown = edit_->toPlainText();
    if (text == shown) return;
    // Appending is the common case and keeps a long log cheap to follow.
    const bool appended = !shown.isEmpty() && text.size() > shown.size() &&
                          text.startsWith(shown) && text.at(shown.size()) == QLatin1Char('\n');
    if (appended)
      edit_->appendPlainText(text.mid(shown.size() + 1));
    else
      edit_->setPlainText(text);
    edit_->moveCursor(QTextCursor::End);
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
  }
  Memo& memo_;
  MemoEdit* edit_;
  bool syncing_ = false;
};

}  // namespace

std::unique_ptr<Binding> MakeMemoBinding(Memo& memo, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<MemoBinding>(memo, parent, ctx);
}

}  // namespace tq58
