#pragma once
// tq58ctl as a client of the device library: the device's log lines, translated, and its
// trace on the log stream, its questions to the console (which asks on a terminal or takes
// --yes). It listens for as long as it lives.

#include <ostream>
#include <string>

#include "tq58ctl/Console.h"
#include "tq58/Device.h"
#include "tq58/Events.h"
#include "tq58/Gettext.h"

namespace tq58 {

class CtlClient final : public DeviceObserver, public QuestionPolicy {
 public:
  // printLog false: another observer prints the log (the flash's progress).
  CtlClient(Device& device, const Catalogue& catalogue, Console& console, std::ostream& log,
            bool printLog = true);
  ~CtlClient() override;
  CtlClient(const CtlClient&) = delete;
  CtlClient& operator=(const CtlClient&) = delete;

  void OnLog(const LogLine& line) override;
  void OnTrace(const std::string& line) override;
  void OnLogCleared() override { last_.clear(); }
  bool Ask(const Question& question) override;

 private:
  void Print(const std::string& line);

  Device& device_;
  const Catalogue& catalogue_;
  Console& console_;
  std::ostream& log_;
  bool printLog_;
  std::string last_;
};

}  // namespace tq58
