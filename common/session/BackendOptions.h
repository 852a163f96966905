#pragma once
// The command-line options that choose and configure the adapters' backend, the same for both
// programs: --simulate (the simulated bench instead of the adapters on the USB bus through
// libftdi1; --simulate=N starts it with N adapters, SimBenchAdapters without N), and with it
// --fast and --fault. Each program adds them to its own CLI::App and,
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
  // Ok: simulate, the number of simulated adapters, fast and faults as given, everything else
  // as SessionOptions has it.
  SessionOptions session;
  // NeedsSimulate, BadFault: one line, without the program's name.
  std::string error;
};

class BackendOptions {
 public:
  // Adds --simulate (described by simulateHelp, each program in its own words, followed by
  // what =N does), --fast and --fault to cli, in that order. An N that is not a number from 1
  // to SimBenchMaxAdapters fails the parse with a CLI::ValidationError that says so. cli writes
  // into this object while it parses: keep it alive until Choose.
  BackendOptions(CLI::App& cli, const std::string& simulateHelp);
  BackendOptions(const BackendOptions&) = delete;
  BackendOptions& operator=(const BackendOptions&) = delete;

  // What the parsed options ask for. "--fault help" wins over everything else, then --fast or
  // --fault without --simulate is refused, then each fault is read in the order given.
  BackendChoice Choose() const;

 private:
  std::string simulate_;  // the adapters --simulate asks for; empty: not given
  bool fast_ = false;
  std::vector<std::string> faults_;
};

}  // namespace tq58
