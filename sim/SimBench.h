#pragma once
// The simulated bench: simulated adapters behind the narrow adapter port, the backend of the
// tests, the benchmarks and the program's --simulate mode. Adapters are listed in the order
// they were added (those unplugged, and those of a chip the device is never behind, are left
// out); each has a fixed PortId and chip, and each has one simulated TQ58 behind it or nothing
// (SimAdapter.h).
//
// Open sets the adapter up for the device's line: the baud rate asked for, 8N1, no flow
// control, a read time-out of 1500 ms. Opening an adapter that is open already fails. An open
// port stays usable until it goes or until its adapter is unplugged: from then on its calls
// fail, also after the adapter has been plugged back in (it is then closed, and opens anew).
// A port that goes looks at its transmit queue (empty: a write returns once its bytes are out),
// pauses 150 ms and closes its adapter, as a real adapter is closed.

#include <cstdint>
#include <memory>
#include <vector>

#include "link/Clock.h"
#include "link/Port.h"
#include "sim/SimAdapter.h"

namespace tq58 {

class SimBench final : public AdapterPorts {
 public:
  explicit SimBench(Clock& clock) : clock_(clock) {}

  SimAdapter& AddAdapter(SimAdapterConfig config = {});
  std::size_t AdapterCount() const { return adapters_.size(); }
  // In the order added.
  SimAdapter& Adapter(std::size_t index) { return *adapters_.at(index); }
  // The first adapter with this PortId, or nullptr.
  SimAdapter* FindAdapter(std::uint32_t portId);
  // The device behind the first adapter with this PortId, or nullptr.
  SimDevice* FindDevice(std::uint32_t portId);
  Clock& GetClock() { return clock_; }

  std::vector<std::uint32_t> List(int max) override;
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;

 private:
  // The adapters as they are listed now: plugged in, of a chip the device is behind.
  std::vector<SimAdapter*> Listed();

  Clock& clock_;
  std::vector<std::unique_ptr<SimAdapter>> adapters_;
};

// The program's --simulate set-up: two FT232R adapters with PortIds 1 and 2, each with a TQ58
// behind it (IDs 4660 and 4661, different noise).
inline constexpr std::uint32_t SimBenchAdapters = 2;
std::unique_ptr<SimBench> MakeSimulatedBench(Clock& clock);

}  // namespace tq58
