/*
 * Registers the simulation options with CLI11 and turns what was parsed into a BackendChoice. The
 * constructor binds the options to members, the parse fills them, and Choose then reads them
 * without changing them. AdapterCount serves both sides: it validates the text during the parse
 * and converts it in Choose.
 */
#include "session/BackendOptions.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "adapters/sim/SimFaultOptions.h"

namespace tq58 {

namespace {

// The number of adapters in --simulate=N; nothing unless it is a decimal number in range.
std::optional<std::uint32_t> AdapterCount(const std::string& text) {
  std::uint32_t count = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, count);
  // from_chars stops at the first character that is no digit, so stop != end refuses "3x"; a
  // number too large for 32 bits shows in ec, and "0" falls below the range.
  if (text.empty() || ec != std::errc{} || stop != end || count < 1 ||
      count > SimBenchMaxAdapters)
    return std::nullopt;
  return count;
}

}  // namespace

BackendOptions::BackendOptions(CLI::App& cli, const std::string& simulateHelp) {
  const std::string range = "1.." + std::to_string(SimBenchMaxAdapters);
  // The number in braces is the value CLI11 stores for a bare --simulate, so simulate_ is empty
  // only when the option was not given.
  cli.add_flag("--simulate{" + std::to_string(SimBenchAdapters) + "}", simulate_,
               simulateHelp + "; --simulate=N: N adapters (" + range + "), port IDs 1..N")
      ->check(CLI::Validator(
          [range](std::string& text) -> std::string {
            // To CLI11 an empty string from a validator means accepted; other text is the error.
            if (AdapterCount(text)) return {};
            return "the number of simulated adapters is " + range + ", not \"" + text + "\"";
          },
          "N", "simulated adapters"));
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
  const std::optional<std::uint32_t> adapters = AdapterCount(simulate_);
  if (!adapters && (fast_ || !faults_.empty())) {
    choice.status = Status::NeedsSimulate;
    choice.error = "--fast and --fault need --simulate";
    return choice;
  }
  choice.session.simulate = adapters.has_value();
  choice.session.simulatedAdapters = adapters.value_or(SimBenchAdapters);
  choice.session.fast = fast_;
  for (const std::string& text : faults_) {
    const std::optional<SimFault> fault = ParseSimFault(text, choice.error);
    if (!fault) {
      choice.status = Status::BadFault;
      // Drops the faults already read, so a refused choice does not carry part of the list.
      choice.session.faults.clear();
      return choice;
    }
    choice.session.faults.push_back(*fault);
  }
  return choice;
}

}  // namespace tq58
