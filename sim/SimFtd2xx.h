#pragma once
// Simulated adapters behind the adapter library's call set: the backend of the tests, the
// benchmarks and the program's --simulate mode. Adapters are listed in the order they were
// added (those unplugged are left out); each has a fixed PortId and device type, and each has
// one simulated TQ58 behind it or nothing (SimAdapter.h). A handle stays valid until Close or
// until its adapter is unplugged; opening an adapter that is open already fails.

#include <cstdint>
#include <memory>
#include <vector>

#include "link/Clock.h"
#include "link/Ftd2xx.h"
#include "sim/SimAdapter.h"

namespace tq58 {

class SimFtd2xx final : public Ftd2xx {
 public:
  explicit SimFtd2xx(Clock& clock) : clock_(clock) {}

  SimAdapter& AddAdapter(SimAdapterConfig config = {});
  std::size_t AdapterCount() const { return adapters_.size(); }
  // In the order added.
  SimAdapter& Adapter(std::size_t index) { return *adapters_.at(index); }
  // The first adapter with this PortId, or nullptr.
  SimAdapter* FindAdapter(std::uint32_t portId);
  // The device behind the first adapter with this PortId, or nullptr.
  SimDevice* FindDevice(std::uint32_t portId);
  Clock& GetClock() { return clock_; }

  FtStatus CreateDeviceInfoList(std::uint32_t& count) override;
  FtStatus GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) override;
  FtStatus GetPortId(std::uint32_t index, std::uint32_t& portId) override;
  FtStatus Open(std::uint32_t index, FtHandle& handle) override;
  FtStatus SetBaudRate(FtHandle handle, std::uint32_t baud) override;
  FtStatus SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                  std::uint8_t parity) override;
  FtStatus SetFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                          std::uint8_t xoff) override;
  FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
  FtStatus GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                     std::uint32_t& events) override;
  FtStatus Close(FtHandle handle) override;
  FtStatus Write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t& written) override;
  FtStatus Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                std::uint32_t& received) override;
  FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
  FtStatus GetBitMode(FtHandle handle, std::uint8_t& levels) override;
  FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;

 private:
  SimAdapter* ByHandle(FtHandle handle);
  SimAdapter* Listed(std::uint32_t index);
  template <typename Call>
  FtStatus WithAdapter(FtHandle handle, Call call) {
    SimAdapter* adapter = ByHandle(handle);
    return adapter ? call(*adapter) : FtInvalidHandle;
  }

  Clock& clock_;
  std::vector<std::unique_ptr<SimAdapter>> adapters_;
  std::vector<SimAdapter*> listed_;
  FtHandle nextHandle_ = 0x5100;
};

// The program's --simulate set-up: two FT232R adapters with PortIds 1 and 2, each with a TQ58
// behind it (IDs 4660 and 4661, different noise).
inline constexpr std::uint32_t SimBenchAdapters = 2;
std::unique_ptr<SimFtd2xx> MakeSimulatedBench(Clock& clock);

}  // namespace tq58
