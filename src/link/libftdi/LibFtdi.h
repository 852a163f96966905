#pragma once
// Real adapters through libftdi1: the FTDI devices on the USB bus behind the adapter call set.
// FT232R (type 5) and FT-X (type 9) are what the adapter layer takes; the other FTDI chips are
// listed with their own type codes so that it passes them over.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/Ftd2xx.h"
#include "link/libftdi/UsbBackend.h"

namespace tq58 {

class LibFtdi final : public Ftd2xx {
 public:
  // The USB bus through libftdi1; open failures are explained on std::cerr. Read time-outs
  // run on `clock`.
  explicit LibFtdi(Clock& clock);
  // Any backend; diagnostics may be null.
  LibFtdi(Clock& clock, std::unique_ptr<UsbBackend> backend, std::ostream* diagnostics);
  ~LibFtdi() override;
  LibFtdi(const LibFtdi&) = delete;
  LibFtdi& operator=(const LibFtdi&) = delete;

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
  // The finding of the last failed Open, as tq58ctl doctor words it; cleared by the next list
  // or open.
  std::string LastOpenHint() const override { return lastOpenHint_; }

  // 2 ms instead of the chip's 16: a short reply is not held back waiting for more.
  static constexpr std::uint8_t LatencyMs = 2;
  // How often a blocking read looks for more bytes.
  static constexpr Millis PollIntervalMs = 1;
  // The CBUS levels reported while a handle drives none of the lines (before its first CBUS
  // bit-bang, or after the bit mode is reset): all high, where the chip's weak pull-ups hold a
  // CBUS line in I/O mode that nothing drives. The first line change after opening thus leaves
  // CBUS0/1 where they stood and keeps CBUS2, the device's restart line, high until the
  // sequence itself pulls it low. Connect and disconnect both leave CBUS0..2 high, so an
  // adapter opened again starts from the levels it was left at.
  static constexpr std::uint8_t UndrivenCbusLevels = 0x0F;

 private:
  struct Listed {
    UsbDeviceInfo usb;
    std::uint32_t type = 0;
    std::uint32_t portId = 0;
  };
  struct OpenPort {
    std::unique_ptr<UsbPort> usb;
    std::uint32_t readMs = 0;
    std::uint32_t writeMs = 0;
    std::uint32_t baud = 9600;  // what libftdi sets on opening
    // The CBUS lines as this handle set them; the chip cannot report which are outputs.
    bool cbusMode = false;
    std::uint8_t cbusOutputs = 0;  // CBUS0..3 in the low 4 bits
    std::uint8_t cbusLevels = 0;   // of the outputs
  };

  OpenPort* Find(FtHandle handle);
  void ReportOpenFailure(const std::string& hint);
  FtStatus DrainRx(UsbPort& usb);
  void ApplyUsbTimeouts(OpenPort& port, std::uint32_t writeCount);

  Clock& clock_;
  std::unique_ptr<UsbBackend> backend_;
  std::ostream* diagnostics_;
  std::vector<Listed> listed_;
  std::map<FtHandle, OpenPort> open_;
  FtHandle nextHandle_ = 1;
  std::string lastOpenHint_;
};

}  // namespace tq58
