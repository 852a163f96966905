#include "state/WindowSession.h"

#include "storage/LogFile.h"

namespace tq58 {

WindowSession::WindowSession(const SessionOptions& options, Host& host)
    : session_(options), app_(session_.device(), session_.catalogue(), host) {
  app_.preferences = MakePreferences(options);
  if (LogFile* log = session_.logFile())
    app_.form.Memo1.onLineAdded = [log](const std::string& line) { log->Append(line); };
}

}  // namespace tq58
