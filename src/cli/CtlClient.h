#pragma once
// tq58ctl as a client of the device library: the device's log lines, translated, and its
// trace on the log stream, its questions to the console host (which asks on a terminal or
// takes --yes). While one is in charge, the window's mirror is out of the way.

#include <ostream>
#include <string>

#include "app/App.h"
#include "library/Events.h"

namespace tq58 {

class CtlClient final : public DeviceObserver, public QuestionPolicy {
 public:
  // printLog false: another observer prints the log (the flash's progress).
  CtlClient(App& app, std::ostream& log, bool printLog = true);
  ~CtlClient() override;
  CtlClient(const CtlClient&) = delete;
  CtlClient& operator=(const CtlClient&) = delete;

  void OnLog(const LogLine& line) override;
  void OnTrace(const std::string& line) override;
  void OnLogCleared() override { last_.clear(); }
  bool Ask(const Question& question) override;

 private:
  void Print(const std::string& line);

  App& app_;
  std::ostream& log_;
  bool printLog_;
  std::string last_;
};

}  // namespace tq58
