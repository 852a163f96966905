#pragma once
// The platform for tests: scripted answers to boxes and dialogs, and a record of what was
// shown.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/Host.h"

namespace tq58::test {

class ScriptedHost : public Host {
 public:
  using Host::Confirm;
  bool Confirm(const std::string& text, const std::string& detail) override {
    confirmations.push_back(text);
    details.push_back(detail);
    if (answers.empty()) return defaultAnswer;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(const std::string& text) override { informs.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> OpenFileDialog(const FileDialog&) override { return NextFile(); }
  std::optional<std::string> SaveFileDialog(const FileDialog&) override { return NextFile(); }
  void MessageBeep(unsigned type) override { beeps.push_back(type); }
  void ProcessMessages() override {
    ++processed;
    if (onProcessMessages) onProcessMessages();
  }

  std::deque<bool> answers;
  bool defaultAnswer = true;
  std::deque<std::optional<std::string>> files;
  std::vector<std::string> confirmations, details, informs, errors;
  std::vector<unsigned> beeps;
  int processed = 0;
  std::function<void()> onProcessMessages;

 private:
  std::optional<std::string> NextFile() {
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace tq58::test
