// Group boxes, labels, buttons and the progress bar: controls that show the model and at
// most report a click.

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <utility>
#include <vector>

#include "qt/Accessible.h"
#include "qt/Binding.h"
#include "qt/Colours.h"

namespace tq58 {

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

// A coloured control paints its whole rectangle, as the caption strip of a lime group does.
void PaintBackground(QWidget& w, Colour colour, std::initializer_list<QPalette::ColorRole> roles) {
  QPalette palette;
  PaintRoles(palette, colour, roles);
  w.setPalette(palette);
  w.setAutoFillBackground(colour != Colour::Default);
}

class GroupBinding final : public Binding {
 public:
  GroupBinding(GroupBox& group, QWidget& parent, BindingContext& ctx) : Binding(group, ctx) {
    SetWidget(box_ = new QGroupBox(&parent));
  }

 private:
  void RenderWidget() override {
    RenderCommon();
    box_->setTitle(Text(control().caption()));
    PaintBackground(*box_, control().colour(), {QPalette::Window});
  }
  QGroupBox* box_;
};

class LabelBinding final : public Binding {
 public:
  LabelBinding(Label& label, QWidget& parent, BindingContext& ctx) : Binding(label, ctx) {
    SetWidget(label_ = new QLabel(&parent));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 private:
  void RenderWidget() override {
    const Control& c = control();
    RenderCommon();
    label_->setText(Text(c.caption()));
    QPalette palette;
    PaintRoles(palette, c.colour(), {QPalette::Window});
    PaintRoles(palette, c.fontColour, {QPalette::WindowText});
    label_->setPalette(palette);
    label_->setAutoFillBackground(c.colour() != Colour::Default);
    QFont font = ModelFont(c.fontName, c.fontPixels, QFont::SansSerif);
    if (c.fontBold) font.setBold(true);
    label_->setFont(font);
  }
  QLabel* label_;
};

// A button, or with a speed button a toggle that stays down until pressed again.
class ButtonBinding final : public Binding {
 public:
  ButtonBinding(Button& button, QWidget& parent, BindingContext& ctx)
      : Binding(button, ctx), button_(button) {
    SetWidget(push_ = new QPushButton(&parent));
    speed_ = dynamic_cast<SpeedButton*>(&button);
    push_->setCheckable(speed_ != nullptr);
    push_->setAutoDefault(false);
    QObject::connect(push_, &QPushButton::clicked, push_,
                     [this] { UserAction([this] { Press(); }); });
    // Pressed or toggled by assistive technology, the button is clicked as by the mouse, on
    // the next turn of the event loop. A toggle button reads as a check box, as Qt presents
    // checkable buttons.
    const auto assisted = [this] { AssistedPress([this] { Press(); }); };
    std::vector<AccessibleAction> actions;
    if (speed_) actions.push_back({QAccessibleActionInterface::toggleAction(), assisted});
    actions.push_back({QAccessibleActionInterface::pressAction(), assisted});
    new AccessibleRoute(*push_, speed_ ? QAccessible::CheckBox : QAccessible::Button,
                        std::move(actions));
  }

 private:
  void Press() { speed_ ? speed_->Toggle() : button_.Click(); }
  void RenderWidget() override {
    RenderCommon();
    push_->setText(Text(button_.caption()));
    if (speed_) push_->setChecked(speed_->down());
  }
  Button& button_;
  SpeedButton* speed_;
  QPushButton* push_;
};

class ProgressBinding final : public Binding {
 public:
  ProgressBinding(ProgressBar& bar, QWidget& parent, BindingContext& ctx)
      : Binding(bar, ctx), bar_(bar) {
    SetWidget(widget_ = new QProgressBar(&parent));
    widget_->setTextVisible(false);
  }

 private:
  void RenderWidget() override {
    RenderCommon();
    widget_->setRange(bar_.min(), bar_.max());
    widget_->setValue(bar_.position());
    QPalette palette;
    PaintRoles(palette, bar_.barColour(), {QPalette::Highlight});
    widget_->setPalette(palette);
  }
  ProgressBar& bar_;
  QProgressBar* widget_;
};

}  // namespace

std::unique_ptr<Binding> MakeGroupBinding(GroupBox& group, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<GroupBinding>(group, parent, ctx);
}

std::unique_ptr<Binding> MakeLabelBinding(Label& label, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<LabelBinding>(label, parent, ctx);
}

std::unique_ptr<Binding> MakeButtonBinding(Button& button, QWidget& parent, BindingContext& ctx) {
  return std::make_unique<ButtonBinding>(button, parent, ctx);
}

std::unique_ptr<Binding> MakeProgressBinding(ProgressBar& bar, QWidget& parent,
                                             BindingContext& ctx) {
  return std::make_unique<ProgressBinding>(bar, parent, ctx);
}

}  // namespace tq58
