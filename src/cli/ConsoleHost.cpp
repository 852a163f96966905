#include "cli/ConsoleHost.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <string>

namespace tq58 {

std::string OneLine(const std::string& text) {
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool ConsoleHost::Confirm(const std::string& text, const std::string& detail) {
  if (!detail.empty()) err_ << detail << (detail.back() == '\n' ? "" : "\n");
  if (assumeYes_) return true;
  if (!interactive_) {
    err_ << "tq58ctl: " << OneLine(text) << " -- refused: no terminal to ask on (use --yes)\n";
    return false;
  }
  err_ << OneLine(text) << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(in_, answer)) return false;
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes" || answer == "j" || answer == "ja";
}

void ConsoleHost::Inform(const std::string& text) { err_ << "Info: " << OneLine(text) << '\n'; }

void ConsoleHost::ShowError(const std::string& text) { err_ << "tq58ctl: " << OneLine(text) << '\n'; }

// Commands take their files as arguments; a dialog has nobody to answer it.
std::optional<std::string> ConsoleHost::OpenFileDialog(const FileDialog&) { return std::nullopt; }
std::optional<std::string> ConsoleHost::SaveFileDialog(const FileDialog&) { return std::nullopt; }

// The failure lines say it all; a bell would only disturb a script's terminal.
void ConsoleHost::MessageBeep(unsigned) {}

}  // namespace tq58
