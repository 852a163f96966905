#pragma once
// One adapter opened through libftdi1, as the narrow port's open port. It owns its libftdi
// context; destroying it drains the transmit queue, pauses and closes the adapter.

#include <cstdint>
#include <memory>
#include <optional>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/UsbBackend.h"

namespace tq58 {

class LibFtdiPort final : public OpenPort {
 public:
  // `usb` freshly opened, its latency timer set.
  LibFtdiPort(Clock& clock, std::unique_ptr<UsbPort> usb);
  // Drains and pauses as every port does (DrainBeforeClose), then closes.
  ~LibFtdiPort() override;
  LibFtdiPort(const LibFtdiPort&) = delete;
  LibFtdiPort& operator=(const LibFtdiPort&) = delete;

  // The device's line: baudRate, 8N1, no flow control, the read time-out. Unchecked.
  void SetUpLine(int baudRate, std::uint32_t readTimeoutMs);

  int Write(const std::uint8_t* bytes, int count) override;
  int Read(std::uint8_t* buffer, int count) override;
  void Purge() override;
  std::optional<std::uint32_t> Unsent() override;
  bool DriveCbus(std::uint8_t change) override;

 private:
  bool SetBaudRate(std::uint32_t baud);
  void DrainRx();
  void ApplyUsbTimeouts(std::uint32_t writeCount);

  Clock& clock_;
  std::unique_ptr<UsbPort> usb_;
  std::uint32_t readMs_ = 0;
  std::uint32_t writeMs_ = 0;
  std::uint32_t baud_ = 9600;  // what libftdi sets on opening
  CbusState cbus_;
};

}  // namespace tq58
