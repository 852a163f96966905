#include "session/BackendOptions.h"

#include <algorithm>
#include <optional>

#include "sim/SimFaultOptions.h"

namespace tq58 {

BackendOptions::BackendOptions(CLI::App& cli, const std::string& simulateHelp) {
  cli.add_flag("--simulate", simulate_, simulateHelp);
  cli.add_flag("--fast", fast_, "with --simulate: the simulated line and every pause cost no time");
  cli.add_option("--fault", faults_,
                 "with --simulate: a fault of the simulated devices; --fault help lists them")
      ->type_name("F");
}

BackendChoice BackendOptions::Choose() const {
  using Status = BackendChoice::Status;
  BackendChoice choice;
  if (std::find(faults_.begin(), faults_.end(), "help") != faults_.end()) {
    choice.status = Status::FaultHelp;
    return choice;
  }
  if (!simulate_ && (fast_ || !faults_.empty())) {
    choice.status = Status::NeedsSimulate;
    choice.error = "--fast and --fault need --simulate";
    return choice;
  }
  choice.session.simulate = simulate_;
  choice.session.fast = fast_;
  for (const std::string& text : faults_) {
    const std::optional<SimFault> fault = ParseSimFault(text, choice.error);
    if (!fault) {
      choice.status = Status::BadFault;
      choice.session.faults.clear();
      return choice;
    }
    choice.session.faults.push_back(*fault);
  }
  return choice;
}

}  // namespace tq58
