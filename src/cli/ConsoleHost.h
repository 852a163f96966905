#pragma once
// The platform for the command line: confirmations are answered by --yes, asked on the
// terminal when there is one, and refused otherwise; boxes become lines on the error stream;
// there are no dialogs and no pending window events.

#include <iosfwd>

#include "app/Host.h"

namespace tq58 {

class ConsoleHost final : public Host {
 public:
  ConsoleHost(std::istream& in, std::ostream& err, bool interactive, bool assumeYes)
      : in_(in), err_(err), interactive_(interactive), assumeYes_(assumeYes) {}

  using Host::Confirm;
  // The detail goes before the question, line by line, also when --yes answers it.
  bool Confirm(const std::string& text, const std::string& detail) override;
  void Inform(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileDialog(const FileDialog& dialog) override;
  std::optional<std::string> SaveFileDialog(const FileDialog& dialog) override;
  void MessageBeep(unsigned type) override;
  void ProcessMessages() override {}

 private:
  std::istream& in_;
  std::ostream& err_;
  bool interactive_;
  bool assumeYes_;
};

// The text of a message box on one line: its line breaks become blanks, trailing ones dropped.
std::string OneLine(const std::string& text);

}  // namespace tq58
