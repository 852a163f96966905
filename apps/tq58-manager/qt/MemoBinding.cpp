// The log memo. Operations append lines at the end; the user may also type into it, and
// each key goes to the memo's key-down handler before it changes the text, as the console
// reads the text as it stood. A key whose handler rewrote the log (a console command that
// clears it) is taken by that command: typed into the fresh log, it would stick to the
// command's one line.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdint>
#include <string>
#include <vector>

#include "qt/Binding.h"
#include "qt/Colours.h"

namespace tq58 {

namespace {

class MemoEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  // True when the key is taken and must not reach the text.
  std::function<bool()> onKeyDown;
  std::function<void()> onDoubleClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (onKeyDown && onKeyDown()) {
      event->accept();
      return;
    }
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
      const std::uint64_t before = memo_.rewrites();
      UserAction(
          [this] {
            if (memo_.onKeyDown) memo_.onKeyDown();
          },
          false);
      return memo_.rewrites() != before;
    };
    edit_->onDoubleClick = [this] {
      UserAction(
          [this] {
            if (memo_.onDblClick) memo_.onDblClick();
          },
          false);
    };
    // textChanged also follows what a render writes; those echoes are dropped.
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] { TakeTyped(); });
    memo.onLinesAppended = [this] { RenderPart([this] { ShowLines(); }); };
  }
  ~MemoBinding() override { memo_.onLinesAppended = nullptr; }

 private:
  // The typed text becomes the model's lines. The model keeps no trailing empty line, so
  // while it takes the text over, the widget is left as the user has it.
  void TakeTyped() {
    if (rendering()) return;
    if (context().takesInput && !context().takesInput()) {
      // Keys cannot reach a busy window; assistive technology can, and is refused here.
      inStep_ = false;
      Render();
      return;
    }
    const QString typed = edit_->toPlainText();
    syncing_ = true;
    UserAction([this, &typed] { memo_.SetText(typed.toStdString()); });
    syncing_ = false;
    shownRewrites_ = memo_.rewrites();
    shownLines_ = memo_.lines().size();
    inStep_ = !typed.endsWith(QLatin1Char('\n'));
  }
  void RenderWidget() override {
    RenderCommon();
    edit_->setFont(ModelFont(memo_.fontName, memo_.fontPixels, QFont::TypeWriter));
    QPalette palette;
    PaintRoles(palette, memo_.colour(), {QPalette::Base});
    edit_->setPalette(palette);
    if (!syncing_) ShowLines();
  }
  // Brings the widget up to the model. The log grows by dozens of lines a tick for hours, so
  // appending adds only the new lines: its cost must not grow with the log. Anything else
  // (cleared, replaced, or the widget holding typed text the model reads differently)
  // writes the whole text once.
  void ShowLines() {
    const std::vector<std::string>& lines = memo_.lines();
    const bool canAppend = inStep_ && shownRewrites_ == memo_.rewrites() &&
                           shownLines_ <= lines.size() &&
                           // An empty document shows a single empty line as nothing, and
                           // appending to it would not open a line after it.
                           (shownLines_ == 0 || !edit_->document()->isEmpty());
    if (canAppend && shownLines_ == lines.size()) return;
    if (canAppend) {
      QString added;
      for (std::size_t i = shownLines_; i < lines.size(); ++i) {
        if (i > shownLines_) added += QLatin1Char('\n');
        added += QString::fromStdString(lines[i]);
      }
      edit_->appendPlainText(added);
    } else {
      edit_->setPlainText(QString::fromStdString(memo_.Text()));
    }
    shownRewrites_ = memo_.rewrites();
    shownLines_ = lines.size();
    inStep_ = true;
    edit_->moveCursor(QTextCursor::End);
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
  }
  Memo& memo_;
  MemoEdit* edit_;
  bool syncing_ = false;
  // What the widget shows: the model's first shownLines_ lines as of shownRewrites_, exactly
  // so while inStep_.
  std::uint64_t shownRewrites_ = 0;
  std::size_t shownLines_ = 0;
  bool inStep_ = false;
};

}  // namespace

std::unique_ptr<Binding> MakeMemoBinding(Memo& memo, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<MemoBinding>(memo, parent, ctx);
}

}  // namespace tq58
