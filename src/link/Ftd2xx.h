#pragma once
// The call set of the adapter library that the adapter layer uses, in our own words.
// Backends: LibFtdi (real adapters) and SimFtd2xx (simulated adapters with a TQ58 behind).
// Every call returns a status; FtOk (0) is success, anything else failure.

#include <cstdint>
#include <string>

namespace tq58 {

using FtStatus = int;
using FtHandle = std::uintptr_t;  // 0: no adapter

inline constexpr FtStatus FtOk = 0;
inline constexpr FtStatus FtInvalidHandle = 1;
inline constexpr FtStatus FtDeviceNotFound = 2;
inline constexpr FtStatus FtDeviceNotOpened = 3;
inline constexpr FtStatus FtIoError = 4;
inline constexpr FtStatus FtOtherError = 18;

// Device type codes as the adapter library reports them.
inline constexpr std::uint32_t FtDeviceFt232R = 5;
inline constexpr std::uint32_t FtDeviceFtX = 9;

inline constexpr std::uint32_t FtPurgeRx = 1;
inline constexpr std::uint32_t FtPurgeTx = 2;
inline constexpr std::uint8_t FtBitModeCbus = 0x20;

struct FtDeviceDetail {
  std::uint32_t flags = 0;
  std::uint32_t type = 0;
  std::uint32_t id = 0;     // vendor << 16 | product
  std::uint32_t locId = 0;  // bus/port location
  std::string serialNumber;
  std::string description;
};

class Ftd2xx {
 public:
  virtual ~Ftd2xx() = default;

  // Rebuilds the library's list of attached devices and reports its length.
  virtual FtStatus CreateDeviceInfoList(std::uint32_t& count) = 0;
  virtual FtStatus GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) = 0;
  // The stable 32-bit identity of the listed device at index: the same adapter yields the
  // same number in every run and after re-plugging.
  virtual FtStatus GetPortId(std::uint32_t index, std::uint32_t& portId) = 0;
  virtual FtStatus Open(std::uint32_t index, FtHandle& handle) = 0;
  virtual FtStatus SetBaudRate(FtHandle handle, std::uint32_t baud) = 0;
  virtual FtStatus SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                          std::uint8_t stopBits, std::uint8_t parity) = 0;
  virtual FtStatus SetFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                  std::uint8_t xoff) = 0;
  virtual FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
  virtual FtStatus GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                             std::uint32_t& events) = 0;
  virtual FtStatus Close(FtHandle handle) = 0;
  virtual FtStatus Write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                         std::uint32_t& written) = 0;
  // Blocks until count bytes have arrived or the read time-out has run out.
  virtual FtStatus Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                        std::uint32_t& received) = 0;
  virtual FtStatus Purge(FtHandle handle, std::uint32_t mask) = 0;
  // Low 4 bits: the levels of CBUS0..CBUS3.
  virtual FtStatus GetBitMode(FtHandle handle, std::uint8_t& levels) = 0;
  // mask: high nibble the output lines, low nibble their levels; mode 0x20 is CBUS bit-bang.
  virtual FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) = 0;

  // Why the last Open failed, in one line that names the fix; empty when the backend cannot
  // tell, or when nothing failed since the last list.
  virtual std::string LastOpenHint() const { return {}; }
};

}  // namespace tq58
