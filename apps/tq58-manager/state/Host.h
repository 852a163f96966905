#pragma once
// What the platform does for the window: message boxes, file dialogs, the system beep and
// one round of pending window events. The Qt layer implements it; tests script it.

#include <optional>
#include <string>

namespace tq58 {

class FileDialog;

// Sound types of the system beep.
inline constexpr unsigned MB_ICONWARNING = 0x30;  // exclamation
inline constexpr unsigned MB_ICONHAND = 0x10;     // error

class Host {
 public:
  virtual ~Host() = default;
  // Caption "Info", buttons Yes and No, exclamation icon, No as default. True for Yes. The
  // detail, when there is one, is shown apart from the question (what a transfer changes).
  virtual bool Confirm(const std::string& text, const std::string& detail) = 0;
  bool Confirm(const std::string& text) { return Confirm(text, std::string()); }
  // Caption "Info", OK button, exclamation icon.
  virtual void Inform(const std::string& text) = 0;
  // The platform's standard error box, for errors that escape an operation.
  virtual void ShowError(const std::string& text) = 0;
  // The chosen file's full path, or nothing when the user cancels.
  virtual std::optional<std::string> OpenFileDialog(const FileDialog& dialog) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialog& dialog) = 0;
  virtual void MessageBeep(unsigned type) = 0;
  // Lets the window repaint and handle what is pending, once.
  virtual void ProcessMessages() = 0;
};

}  // namespace tq58
