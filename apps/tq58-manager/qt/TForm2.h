#pragma once
// The memory editor window: the rendered MemoryForm. It shows itself, without being modal,
// when the model's form becomes visible; closing it only hides it.

#include <QWidget>
#include <memory>

#include "state/App.h"
#include "qt/FormView.h"

namespace tq58 {

class TForm2 final : public QWidget {
 public:
  explicit TForm2(App& app);
  ~TForm2() override;

  FormView& view() { return *view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Follow(bool visible);

  App& app_;
  std::unique_ptr<FormView> view_;
};

}  // namespace tq58
