// The --fault texts of the simulated bench come from the command line. Any text must either
// parse into a fault that reads back the same from its own text and can be applied to the
// bench and run against, or be refused with one printable line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The connect frame and a calibration frame on port 1 after a restart into the configuration
// mode, then a cell write: enough to meet every fault that acts on replies, cells or writes.
void Exercise(tq58::SimBench& bench, tq58::Clock& clock) {
  using namespace tq58;
  const std::unique_ptr<OpenPort> port = bench.Open(1, 2400);
  if (!port) return;
  struct Step {
    std::uint8_t change;
    Millis pause;
  };
  const Step restart[] = {{0x80, 0}, {0x40, 500}, {0x88, 0}, {0x44, 250}, {0x80, 0}};
  for (const Step& step : restart) {
    port->DriveCbus(step.change);
    clock.Sleep(step.pause);
  }
  port->Purge();
  clock.Sleep(50);
  std::uint8_t reply[16];
  const std::uint8_t frames[][3] = {{0xF0, 0xFF, 0xEF}, {0xC1, 0xFF, 0xC0}, {0x07, 0x03, 0x0A}};
  for (const auto& frame : frames) {
    port->Write(frame, 3);
    port->Read(reply, 8);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq58;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto fault = ParseSimFault(text, error);
  if (!fault) {
    Require(!error.empty());
    for (const char c : error) Require(c >= 0x20 && c < 0x7F);
    return 0;
  }
  Require(error.empty());
  std::string again;
  Require(ParseSimFault(SimFaultText(*fault), again) == fault);
  VirtualClock clock;
  const auto bench = MakeSimulatedBench(clock);
  ApplySimFaults(*bench, {*fault});
  Exercise(*bench, clock);
  return 0;
}
