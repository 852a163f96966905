// The simulated bench behind the library's public adapter factory.

#include "tq58/SimulatedAdapters.h"

#include "adapters/sim/SimBench.h"

namespace tq58 {

std::unique_ptr<AdapterPorts> MakeSimulatedAdapters(Clock& clock) {
  return MakeSimulatedBench(clock, SimBenchAdapters);
}

std::unique_ptr<AdapterPorts> MakeSimulatedAdapters(Clock& clock, std::uint32_t count) {
  return MakeSimulatedBench(clock, count);
}

}  // namespace tq58
