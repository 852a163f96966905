#include "tq58ctl/CtlClient.h"

namespace tq58 {

CtlClient::CtlClient(Device& device, const Catalogue& catalogue, Console& console,
                     std::ostream& log, bool printLog)
    : device_(device), catalogue_(catalogue), console_(console), log_(log), printLog_(printLog) {
  if (printLog_) device_.Subscribe(*this);
  device_.SetQuestionPolicy(this);
}

CtlClient::~CtlClient() {
  device_.Unsubscribe(*this);
  device_.SetQuestionPolicy(nullptr);
}

void CtlClient::Print(const std::string& line) {
  // Each line as it happens, also when the output is a pipe or a file (which the C library
  // would otherwise fill before it writes).
  log_ << line << '\n' << std::flush;
  last_ = line;
}

void CtlClient::OnLog(const LogLine& line) {
  const std::string text = Render(line, catalogue_);
  if (line.onceInARow && text == last_) return;
  Print(text);
}

void CtlClient::OnTrace(const std::string& line) { Print(line); }

bool CtlClient::Ask(const Question& question) {
  return console_.Confirm(Render(question.text, catalogue_), RenderDetail(question, catalogue_),
                          &catalogue_);
}

}  // namespace tq58
