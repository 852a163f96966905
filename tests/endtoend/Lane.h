#pragma once
// Which device the end-to-end cases run against: the simulated one, or the real adapter and
// device whose port ID the environment variable TQ58_TEST_PORT names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq58::endtoend {

inline constexpr const char* PortVariable = "TQ58_TEST_PORT";

// What the test program's command line asks for.
enum class LaneRequest {
  Simulated,  // --lane=simulated: the simulated device, whatever the environment says
  Hardware,   // --lane=hardware: the real device; without TQ58_TEST_PORT every case is skipped
  Either,     // nothing: the real device when TQ58_TEST_PORT is set, else the simulated one
};

struct Lane {
  enum class Kind { Simulated, Hardware, Skipped, Invalid } kind = Kind::Simulated;
  // Before the command: the simulated bench (--simulate --fast), or nothing for real adapters.
  std::vector<std::string> backend;
  // The port ID the commands address: the one named, or the simulated bench's first adapter
  // that tq58ctl takes without --port.
  std::uint32_t port = 0;
  // The real device's port is named with --port; the simulated one is tq58ctl's default.
  bool portNamed = false;
  // Why the cases are skipped or cannot run.
  std::string message;

  // backend, then --port when the port is named.
  std::vector<std::string> Arguments() const;
};

// A port ID as tq58ctl takes it: decimal digits only, no sign or space, at most 2^32 - 1.
std::optional<std::uint32_t> ParsePortId(std::string_view text);

// portVariable: the value of TQ58_TEST_PORT, nullptr when it is not set.
Lane ChooseLane(LaneRequest request, const char* portVariable);

}  // namespace tq58::endtoend

namespace tq58::endtoend {

// The lane the test program's main() chose, for the cases.
const Lane& CurrentLane();
void SetCurrentLane(Lane lane);

}  // namespace tq58::endtoend
