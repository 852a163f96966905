#pragma once
// The command-line options that choose and configure the adapters' backend, the same for both
// programs: --simulate (the simulated bench instead of the adapters on the USB bus through
// libftdi1), and with it --fast and --fault. Each program adds them to its own CLI::App and,
// once that has parsed its arguments, takes the backend's part of the SessionOptions from them
// or the reason they cannot be used.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "session/Session.h"

namespace tq58 {

struct BackendChoice {
  enum class Status {
    Ok,
    FaultHelp,        // "--fault help": the caller prints SimFaultHelp() and stops
    NeedsSimulate,    // --fast or --fault without --simulate
    BadFault          // a --fault text not understood
  };
  Status status = Status::Ok;
  // Ok: simulate, fast and faults as given, everything else as SessionOptions has it.
  SessionOptions session;
  // NeedsSimulate, BadFault: one line, without the program's name.
  std::string error;
};

class BackendOptions {
 public:
  // Adds --simulate (described by simulateHelp, each program in its own words), --fast and
  // --fault to cli, in that order. cli writes into this object while it parses: keep it alive
  // until Choose.
  BackendOptions(CLI::App& cli, const std::string& simulateHelp);
  BackendOptions(const BackendOptions&) = delete;
  BackendOptions& operator=(const BackendOptions&) = delete;

  // What the parsed options ask for. "--fault help" wins over everything else, then --fast or
  // --fault without --simulate is refused, then each fault is read in the order given.
  BackendChoice Choose() const;

 private:
  bool simulate_ = false;
  bool fast_ = false;
  std::vector<std::string> faults_;
};

}  // namespace tq58
