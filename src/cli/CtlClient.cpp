/*
 * Stands in for the window as the device's question policy, and with printLog also as its
 * observer, from construction to destruction. Log lines are rendered through the catalogue, trace
 * lines pass as they are, and both end in Print, which remembers the last text written.
 */
#include "cli/CtlClient.h"

#include "app/WindowClient.h"

namespace tq58 {

CtlClient::CtlClient(App& app, std::ostream& log, bool printLog)
    : app_(app), log_(log), printLog_(printLog) {
  app_.device.Unsubscribe(app_.window());
  if (printLog_) app_.device.Subscribe(*this);
  app_.device.SetQuestionPolicy(this);
}

CtlClient::~CtlClient() {
  app_.device.Unsubscribe(*this);
  app_.device.Subscribe(app_.window());
  app_.device.SetQuestionPolicy(&app_.window());
}

void CtlClient::Print(const std::string& line) {
  log_ << line << '\n';
  last_ = line;
}

void CtlClient::OnLog(const LogLine& line) {
  const std::string text = Render(line, app_.catalogue);
  // Only a repeat directly after the same text is dropped; a trace line printed in between lets it
  // through again.
  if (line.onceInARow && text == last_) return;
  Print(text);
}

void CtlClient::OnTrace(const std::string& line) { Print(line); }

bool CtlClient::Ask(const Question& question) {
  return app_.host.Confirm(Render(question.text, app_.catalogue),
                           RenderDetail(question, app_.catalogue));
}

}  // namespace tq58
