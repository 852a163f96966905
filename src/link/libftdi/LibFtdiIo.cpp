// LibFtdi: moving bytes, emptying the queues, the CBUS control lines.

#include <algorithm>
#include <array>
#include <limits>

#include "link/libftdi/LibFtdi.h"

namespace tq58 {

namespace {

constexpr std::uint32_t kMaxChunk = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
// Reads after a purge until the chip has nothing left; bounded for a device that keeps talking.
constexpr int kMaxDrainReads = 8;

// One look at what has arrived: a count, 0 for nothing, or a libusb error.
int ReadSome(UsbPort& usb, std::uint8_t* buffer, std::uint32_t size) {
  const int n = usb.ReadData(buffer, static_cast<int>(std::min(size, kMaxChunk)));
  return n == UsbErrorTimeout ? 0 : n;
}

}  // namespace

FtStatus LibFtdi::Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                       std::uint32_t& received) {
  received = 0;
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  if (count == 0) return FtOk;
  // libftdi hands back at once whatever is there; waiting for the rest up to the read
  // time-out is done here, on the clock.
  const Millis deadline = clock_.Now() + static_cast<Millis>(port->readMs);
  for (;;) {
    const int n = ReadSome(*port->usb, buffer + received, count - received);
    if (n < 0) return FtIoError;
    received += static_cast<std::uint32_t>(n);
    if (received >= count) return FtOk;
    const Millis now = clock_.Now();
    if (now >= deadline) return FtOk;
    clock_.SleepUntil(std::min(now + PollIntervalMs, deadline));
  }
}

FtStatus LibFtdi::Write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                        std::uint32_t& written) {
  written = 0;
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  if (count > kMaxChunk) return FtOtherError;
  // The libusb time-out of a write follows its length: 0 from the caller means "no limit",
  // which must still end if the adapter stops taking bytes.
  ApplyUsbTimeouts(*port, count);
  const int n = port->usb->WriteData(data, static_cast<int>(count));
  if (n < 0) return FtIoError;
  written = static_cast<std::uint32_t>(n);
  return FtOk;
}

FtStatus LibFtdi::DrainRx(UsbPort& usb) {
  // The FT232R may still hand out a byte it held during the flush.
  std::array<std::uint8_t, 64> scratch{};
  for (int i = 0; i < kMaxDrainReads; ++i) {
    const int n = ReadSome(usb, scratch.data(), scratch.size());
    if (n < 0) return FtIoError;
    if (n == 0) break;
  }
  return FtOk;
}

FtStatus LibFtdi::Purge(FtHandle handle, std::uint32_t mask) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  const bool rx = (mask & FtPurgeRx) != 0;
  const bool tx = (mask & FtPurgeTx) != 0;
  if (!rx && !tx) return FtOk;
  UsbPort& usb = *port->usb;
  const int result = rx && tx ? usb.FlushBoth() : rx ? usb.FlushRx() : usb.FlushTx();
  if (result < 0) return FtIoError;
  return rx ? DrainRx(usb) : FtOk;
}

FtStatus LibFtdi::GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                            std::uint32_t& events) {
  rxQueue = txQueue = events = 0;
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  // The chip keeps no queue counters; asking for the modem status at least tells whether it
  // is still there. Writes are synchronous, so nothing waits to be sent.
  std::uint16_t modem = 0;
  if (port->usb->PollModemStatus(modem) < 0) return FtIoError;
  rxQueue = port->usb->BufferedRx();
  return FtOk;
}

FtStatus LibFtdi::GetBitMode(FtHandle handle, std::uint8_t& levels) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  std::uint8_t pins = 0;
  if (port->usb->ReadPins(pins) < 0) return FtIoError;
  levels = static_cast<std::uint8_t>(pins & 0x0F);
  return FtOk;
}

FtStatus LibFtdi::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  if (port->usb->SetBitmode(mask, mode) < 0) return FtIoError;
  port->bitMask = mask;
  port->bitMode = mode;
  return FtOk;
}

}  // namespace tq58
