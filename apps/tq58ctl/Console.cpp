/*
 * Turns a question into a yes or no on the command line. Confirm takes the output lock, looks for
 * an answer already kept, and otherwise has Ask print the detail and decide: --yes first, then a
 * refusal without a terminal, then one line of input. Ask relies on the lock its caller holds,
 * since detail and prompt go out in several writes.
 */
#include "tq58ctl/Console.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "tq58/Format.h"

namespace tq58 {

std::string OneLine(const std::string& text) {
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool Console::Confirm(const std::string& text, const std::string& detail,
                      const Catalogue* catalogue) {
  static const Catalogue untranslated;
  const std::lock_guard<std::mutex> lock(output_);
  if (once_) {
    // The question's text alone is the key: a repeat with another detail gets the kept answer and
    // prints nothing.
    if (const auto it = answers_.find(text); it != answers_.end()) return it->second;
  }
  const bool answer = Ask(text, detail, catalogue ? *catalogue : untranslated);
  if (once_) answers_[text] = answer;
  return answer;
}

bool Console::Ask(const std::string& text, const std::string& detail,
                  const Catalogue& catalogue) {
  if (!detail.empty()) err_ << detail << (detail.back() == '\n' ? "" : "\n");
  if (assumeYes_) return true;
  if (!interactive_) {
    err_ << "tq58ctl: "
         << Format(catalogue.Lookup("%s -- abgelehnt: kein Terminal, auf dem gefragt werden "
                                    "kann (--yes antwortet mit Ja)"),
                   {OneLine(text)})
         << "\n";
    return false;
  }
  err_ << OneLine(text) << " " << catalogue.Lookup("[j/N]") << " " << std::flush;
  std::string answer;
  // End of input counts as No, as does an empty line.
  if (!std::getline(in_, answer)) return false;
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Either language's Yes is taken.
  return answer == "y" || answer == "yes" || answer == "j" || answer == "ja";
}

}  // namespace tq58
