/*
 * Turns the test program's request and the text of the port variable into one Lane, and holds the
 * chosen Lane for the whole process. ChooseLane takes the variable's text as a parameter, so it
 * can be tried with any value, and leaves judging that text to ParsePortId. SetCurrentLane has to
 * come before the cases read CurrentLane: until then they get a default Lane, whose kind is
 * Simulated but which has no backend arguments and port 0.
 */
#include "Lane.h"

#include <limits>
#include <utility>

namespace tq58::endtoend {

namespace {

// tq58ctl addresses port ID 1 unless told otherwise: the first of the two simulated adapters.
constexpr std::uint32_t SimulatedDefaultPort = 1;

Lane Simulated() {
  return {Lane::Kind::Simulated, {"--simulate", "--fast"}, SimulatedDefaultPort, false, {}};
}

}  // namespace

std::vector<std::string> Lane::Arguments() const {
  std::vector<std::string> args = backend;
  if (portNamed) args.insert(args.end(), {"--port", std::to_string(port)});
  return args;
}

std::optional<std::uint32_t> ParsePortId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit so that the 64-bit value cannot wrap: it enters a round at
    // 4294967295 at most and leaves the line above at 42949672959 at most.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Lane ChooseLane(LaneRequest request, const char* portVariable) {
  if (request == LaneRequest::Simulated) return Simulated();
  if (portVariable == nullptr) {
    if (request == LaneRequest::Either) return Simulated();
    return {Lane::Kind::Skipped,
            {},
            0,
            false,
            std::string(PortVariable) +
                " is not set: no real adapter to test against (set it to the adapter's port ID, "
                "as `tq58ctl ports` lists it)"};
  }
  // A variable that is set but empty gets this far too, and ends as Invalid, not as the simulated
  // lane, even for Either.
  const std::optional<std::uint32_t> port = ParsePortId(portVariable);
  if (!port)
    return {Lane::Kind::Invalid,
            {},
            0,
            false,
            std::string(PortVariable) + "='" + portVariable +
                "' is not a port ID: it must be decimal digits only, at most 4294967295, as "
                "`tq58ctl ports` lists it"};
  return {Lane::Kind::Hardware, {}, *port, true, {}};
}

}  // namespace tq58::endtoend

namespace tq58::endtoend {

namespace {
Lane& TheLane() {
  static Lane lane;
  return lane;
}
}  // namespace

const Lane& CurrentLane() {
  return TheLane();
}
void SetCurrentLane(Lane lane) {
  TheLane() = std::move(lane);
}

}  // namespace tq58::endtoend
