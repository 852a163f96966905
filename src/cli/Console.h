#pragma once
// The command line's questions: answered by --yes, asked on the terminal when there is one,
// and refused otherwise.

#include <iosfwd>
#include <string>

namespace tq58 {

class Console {
 public:
  Console(std::istream& in, std::ostream& err, bool interactive, bool assumeYes)
      : in_(in), err_(err), interactive_(interactive), assumeYes_(assumeYes) {}

  // The detail goes before the question, line by line, also when --yes answers it. True for
  // Yes.
  bool Confirm(const std::string& text, const std::string& detail = std::string());

 private:
  std::istream& in_;
  std::ostream& err_;
  bool interactive_;
  bool assumeYes_;
};

// The text of a message box on one line: its line breaks become blanks, trailing ones dropped.
std::string OneLine(const std::string& text);

}  // namespace tq58
