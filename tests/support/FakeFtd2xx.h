#pragma once
// A recording stand-in for the adapter library: scripted adapters, a log of every call in
// order, and a device that echoes each write and then sends the next scripted reply.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/Ftd2xx.h"

namespace tq58::test {

struct FakeAdapterEntry {
  std::uint32_t type = FtDeviceFt232R;
  std::uint32_t portId = 1;
  bool detailFails = false;
  bool portIdFails = false;
  bool openFails = false;
};

class FakeFtd2xx : public Ftd2xx {
 public:
  explicit FakeFtd2xx(Clock& clock) : clock_(clock) {}

  std::vector<FakeAdapterEntry> adapters;
  std::vector<std::string> calls;  // "Open(2)", "SetBaudRate(2400)", ...
  std::vector<std::vector<std::uint8_t>> writes;
  // What the device sends after each write: by default the echo, then the next reply.
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> respond;
  std::deque<std::vector<std::uint8_t>> replies;
  bool echo = true;
  std::deque<std::uint8_t> rx;

  std::uint8_t cbusLevels = 0;
  struct LineChange {
    Millis at;
    std::uint8_t mask;
  };
  std::vector<LineChange> bitModes;
  int txBusyPolls = 0;  // GetStatus reports a non-empty transmit queue this many times
  bool statusFails = false, writeFails = false, readFails = false, getBitModeFails = false;
  // Asked before each read: true fails that read (an adapter that dies in the middle).
  std::function<bool()> readFailsWhen;
  Millis statusFailsFrom = -1;  // GetStatus fails from this clock time on (unplugged); -1: never
  int writeShortBy = 0;
  Millis readTimeout = 1500;
  int purges = 0;

  // How many writes so far carried exactly these bytes.
  int CountWrites(const std::vector<std::uint8_t>& bytes) const;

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
  Clock& clock_;
};

}  // namespace tq58::test
