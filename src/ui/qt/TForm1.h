#pragma once
// The main window: the rendered MainForm with the window's life around it. Created, it wires
// the controls to their operations and runs the construction steps; first shown, FormShow;
// closed, FormClose. It owns the memory editor window and the chart window, created hidden; the
// continuous read-out feeds the chart from the start, whether it is shown or not.

#include <QWidget>
#include <memory>

#include "app/App.h"
#include "ui/qt/FormView.h"

namespace tq58 {

class ChartWindow;
class LiveFeed;
class TForm2;

class TForm1 final : public QWidget {
 public:
  explicit TForm1(App& app);
  ~TForm1() override;

  FormView& view() { return *view_; }
  TForm2& form2() { return *form2_; }
  ChartWindow& chart() { return *chart_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  App& app_;
  std::unique_ptr<FormView> view_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<ChartWindow> chart_;
  std::unique_ptr<LiveFeed> feed_;
  bool shown_ = false;
};

}  // namespace tq58
