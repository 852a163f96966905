// Edits, up-downs and combo boxes: the controls the user types into or steps.

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <utility>

#include "qt/Accessible.h"
#include "qt/Binding.h"
#include "qt/Colours.h"

namespace tq58 {

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

// A line edit that reports double clicks and the focus coming to it, and lets the arrow
// keys step the up-down beside it.
class LineEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onDoubleClick;
  std::function<void()> onFocusIn;
  std::function<void(bool up)> onArrowKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && onArrowKey) {
      onArrowKey(event->key() == Qt::Key_Up);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QLineEdit::mouseDoubleClickEvent(event);
    if (onDoubleClick) onDoubleClick();
  }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (onFocusIn) onFocusIn();
  }
};

class EditBinding final : public Binding {
 public:
  EditBinding(Edit& edit, QWidget& parent, BindingContext& ctx) : Binding(edit, ctx), edit_(edit) {
    SetWidget(line_ = new LineEdit(&parent));
    // textEdited comes from the user only, never from setText.
    QObject::connect(line_, &QLineEdit::textEdited, line_, [this](const QString& text) {
      UserAction([this, text] { edit_.UserTyped(text.toStdString()); });
    });
    line_->onDoubleClick = [this] {
      UserAction([this] {
        if (edit_.onDblClick) edit_.onDblClick();
      });
    };
    line_->onFocusIn = [this] { UserAction([this] { edit_.UserEntered(); }, false); };
    // Assistive technology sets the text without typing, so only textChanged follows (and
    // read-only does not stop it). Such a text is taken as typed, or the widget goes back.
    QObject::connect(line_, &QLineEdit::textEdited, line_, [this] { typed_ = true; });
    QObject::connect(line_, &QLineEdit::textChanged, line_, [this](const QString& text) {
      if (rendering() || std::exchange(typed_, false)) return;
      AssistedAction([this, text] {
        if (edit_.visible() && edit_.effectivelyEnabled()) edit_.UserTyped(text.toStdString());
      });
    });
  }

 private:
  void RenderWidget() override {
    RenderCommon();
    const QString text = Text(edit_.text());
    if (line_->text() != text) line_->setText(text);
    line_->setReadOnly(edit_.readOnly);
    // Positions show as plain digits, so digits are all that can be typed or pasted.
    if (edit_.digitsOnly && !line_->validator())
      line_->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line_));
    if (!edit_.digitsOnly && line_->validator()) line_->setValidator(nullptr);
    QPalette palette;
    PaintRoles(palette, edit_.colour(), {QPalette::Base});
    if (edit_.rejected()) {
      // Red on pale red: the number shown is not the one in force. The tip tells the range.
      palette.setColor(QPalette::Text, QColor(0xC0, 0x00, 0x00));
      palette.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0xE0));
      const std::string& hint = edit_.hint();
      line_->setToolTip(Text(hint.empty() ? edit_.rejection() : hint + "\n" + edit_.rejection()));
    }
    line_->setPalette(palette);
  }
  Edit& edit_;
  LineEdit* line_;
  bool typed_ = false;  // textEdited comes first; the textChanged after it is the same typing
};

// The up-down: a pair of arrow buttons beside its edit. The model owns the position; the
// edit shows it (or the click handler's text).
class UpDownBinding final : public Binding {
 public:
  UpDownBinding(UpDown& upDown, QWidget& parent, BindingContext& ctx)
      : Binding(upDown, ctx), upDown_(upDown) {
    auto* pair = new QWidget(&parent);
    SetWidget(pair);
    up_ = MakeArrow(*pair, true);
    down_ = MakeArrow(*pair, false);
    buddy_ = dynamic_cast<LineEdit*>(ctx.widgetOf(upDown.edit()));
    if (buddy_) buddy_->onArrowKey = [this](bool up) { Step(up); };
    // To assistive technology the pair is a spin box showing its edit's text.
    auto* route = new AccessibleRoute(
        *pair, QAccessible::SpinBox,
        {{QAccessibleActionInterface::increaseAction(), [this] { AssistedStep(true); }},
         {QAccessibleActionInterface::decreaseAction(), [this] { AssistedStep(false); }}});
    route->value = [this] { return Text(upDown_.edit().text()); };
  }
  ~UpDownBinding() override {
    if (buddy_) buddy_->onArrowKey = nullptr;
  }

 private:
  QToolButton* MakeArrow(QWidget& pair, bool up) {
    auto* arrow = new QToolButton(&pair);
    arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    QObject::connect(arrow, &QToolButton::clicked, arrow, [this, up] { Step(up); });
    new AccessibleRoute(
        *arrow, QAccessible::Button,
        {{QAccessibleActionInterface::pressAction(), [this, up] { AssistedStep(up); }}});
    return arrow;
  }
  void Step(bool up) {
    UserAction([this, up] { upDown_.ClickArrow(up); });
  }
  void AssistedStep(bool up) {
    AssistedPress([this, up] { upDown_.ClickArrow(up); });
  }
  void RenderWidget() override {
    RenderCommon();
    // Each arrow reads as the field it steps and its direction.
    const QString name = widget()->accessibleName();
    for (QToolButton* arrow : {up_, down_}) {
      const QString arrowName =
          name + (arrow == up_ ? QStringLiteral(" up") : QStringLiteral(" down"));
      if (arrow->accessibleName() != arrowName) arrow->setAccessibleName(arrowName);
    }
    const Rect& r = upDown_.place();
    const int half = r.height / 2;
    up_->setGeometry(0, 0, r.width, half);
    down_->setGeometry(0, half, r.width, r.height - half);
  }
  UpDown& upDown_;
  QToolButton* up_;
  QToolButton* down_;
  QPointer<LineEdit> buddy_;
};

// A drop-down list, or with dropDownList off a combo whose text the user may also type.
class ComboBinding final : public Binding {
 public:
  ComboBinding(ComboBox& combo, QWidget& parent, BindingContext& ctx)
      : Binding(combo, ctx), combo_(combo) {
    SetWidget(box_ = new QComboBox(&parent));
    box_->setEditable(!combo.dropDownList());
    box_->setInsertPolicy(QComboBox::NoInsert);
    // activated comes from the user only, never from setCurrentIndex.
    QObject::connect(box_, &QComboBox::activated, box_, [this](int index) {
      UserAction([this, index] { combo_.UserSelect(index); });
    });
    if (box_->lineEdit())
      QObject::connect(box_->lineEdit(), &QLineEdit::textEdited, box_,
                       [this](const QString& text) { Typed(text); });
  }

 private:
  // Typed text selects the item it names, or none; the text itself stays as typed.
  void Typed(const QString& text) {
    typing_ = true;
    UserAction([this, text] { combo_.UserSelect(box_->findText(text, Qt::MatchExactly)); });
    typing_ = false;
  }
  void RenderWidget() override {
    RenderCommon();
    QStringList items;
    for (const std::string& item : combo_.items()) items << Text(item);
    QStringList shown;
    for (int i = 0; i < box_->count(); ++i) shown << box_->itemText(i);
    if (items != shown) {
      box_->clear();
      box_->addItems(items);
    }
    if (!typing_ && box_->currentIndex() != combo_.itemIndex())
      box_->setCurrentIndex(combo_.itemIndex());
    QPalette palette;
    PaintRoles(palette, combo_.colour(), {QPalette::Base, QPalette::Button});
    box_->setPalette(palette);
  }
  ComboBox& combo_;
  QComboBox* box_;
  bool typing_ = false;
};

}  // namespace

std::unique_ptr<Binding> MakeEditBinding(Edit& edit, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<EditBinding>(edit, parent, ctx);
}

std::unique_ptr<Binding> MakeUpDownBinding(UpDown& upDown, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<UpDownBinding>(upDown, parent, ctx);
}

std::unique_ptr<Binding> MakeComboBinding(ComboBox& combo, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<ComboBinding>(combo, parent, ctx);
}

}  // namespace tq58
