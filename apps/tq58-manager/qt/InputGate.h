#pragma once
// A disabled form takes no input but keeps its look: while operations that must not be
// interrupted run, the window still shows what they do (the blinking update label in its
// colours, the log), it only ignores the user. QWidget::setEnabled would grey it all out.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tq58 {

class InputGate final : public QObject {
 public:
  explicit InputGate(QWidget& window);
  ~InputGate() override;
  InputGate(const InputGate&) = delete;
  InputGate& operator=(const InputGate&) = delete;

  void setOpen(bool open);
  bool open() const { return open_; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool open_ = true;
};

}  // namespace tq58
