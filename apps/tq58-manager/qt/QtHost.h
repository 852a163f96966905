#pragma once
// The platform's side of the window: message boxes, file dialogs, the beep and one round of
// pending events, with Qt.

#include <QPointer>
#include <QWidget>

#include "state/Host.h"

namespace tq58 {

class QtHost final : public Host {
 public:
  // Boxes and dialogs belong to the active window, else to this one.
  void setWindow(QWidget* window) { window_ = window; }

  using Host::Confirm;
  bool Confirm(const std::string& text, const std::string& detail) override;
  void Inform(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileDialog(const FileDialog& dialog) override;
  std::optional<std::string> SaveFileDialog(const FileDialog& dialog) override;
  void MessageBeep(unsigned type) override;
  void ProcessMessages() override;

 private:
  QWidget* Owner() const;
  std::optional<std::string> RunFileDialog(const FileDialog& dialog, bool save);

  QPointer<QWidget> window_;
};

}  // namespace tq58
