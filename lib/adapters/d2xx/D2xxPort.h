#pragma once
// One adapter opened through the D2XX library, as the narrow port's open port. It keeps its own
// copy of the library's calls and its handle; destroying it drains the transmit queue, pauses
// and closes the adapter.

#include <cstdint>
#include <optional>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/d2xx/D2xxApi.h"

namespace tq58 {

class D2xxPort final : public OpenPort {
 public:
  // `handle` freshly opened by FT_Open.
  D2xxPort(Clock& clock, const d2xx::Api& api, d2xx::Handle handle);
  // Drains and pauses as every port does (DrainBeforeClose), then FT_Close.
  ~D2xxPort() override;
  D2xxPort(const D2xxPort&) = delete;
  D2xxPort& operator=(const D2xxPort&) = delete;

  // The device's line: FT_SetBaudRate, 8N1, no flow control, the read time-out and no write
  // time-out, in that order. Unchecked.
  void SetUpLine(int baudRate, std::uint32_t readTimeoutMs);

  // One FT_Write of all bytes.
  int Write(const std::uint8_t* bytes, int count) override;
  // One FT_Read: the library waits up to the read time-out itself.
  int Read(std::uint8_t* buffer, int count) override;
  // FT_Purge of both queues.
  void Purge() override;
  // FT_GetStatus's transmit queue.
  std::optional<std::uint32_t> Unsent() override;
  // FT_GetBitMode for the levels, then FT_SetBitMode in CBUS bit-bang with all four lines
  // outputs.
  bool DriveCbus(std::uint8_t change) override;

 private:
  Clock& clock_;
  const d2xx::Api api_;
  const d2xx::Handle handle_;
};

}  // namespace tq58
