#pragma once
// The command line's questions: answered by --yes, asked on the terminal when there is one,
// and refused otherwise.

#include <iosfwd>
#include <map>
#include <mutex>
#include <string>

#include "tq58/Gettext.h"

namespace tq58 {

class Console {
 public:
  Console(std::istream& in, std::ostream& err, bool interactive, bool assumeYes)
      : in_(in), err_(err), interactive_(interactive), assumeYes_(assumeYes) {}

  // The detail goes before the question, line by line, also when --yes answers it. True for
  // Yes. The prompt and the refusal are in the catalogue's language; without one they stand
  // as written (German), as every text before a language is chosen.
  bool Confirm(const std::string& text, const std::string& detail = std::string(),
               const Catalogue* catalogue = nullptr);

  // Whether a question can be answered at all: by --yes or on the terminal.
  bool CanAsk() const { return assumeYes_ || interactive_; }

  // Several adapters at once: each question is asked once, and its answer stands for every
  // adapter that asks it after; the others wait while it is open. Safe from several threads.
  void AnswerOnceForAll() { once_ = true; }
  // Held by whatever writes to the output streams from several threads, so that a question
  // and its prompt are never cut by another line.
  std::mutex& outputLock() { return output_; }

 private:
  bool Ask(const std::string& text, const std::string& detail, const Catalogue& catalogue);

  std::istream& in_;
  std::ostream& err_;
  bool interactive_;
  bool assumeYes_;
  bool once_ = false;
  std::map<std::string, bool> answers_;
  std::mutex output_;
};

// The text of a message box on one line: its line breaks become blanks, trailing ones dropped.
std::string OneLine(const std::string& text);

}  // namespace tq58
