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
  // The chip keeps no queue counters. A write returns once the chip has taken the bytes, not
  // once they are on the line: at 2400 baud they may sit in its transmit buffer for a while.
  // Its line status tells whether the transmitter has emptied; until then one byte counts as
  // waiting, as the chip does not say how many there are.
  std::uint16_t modem = 0;
  if (port->usb->PollModemStatus(modem) < 0) return FtIoError;
  rxQueue = port->usb->BufferedRx();
  txQueue = (modem & ModemTransmitterEmpty) != 0 ? 0 : 1;
  return FtOk;
}

FtStatus LibFtdi::GetBitMode(FtHandle handle, std::uint8_t& levels) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  std::uint8_t pins = 0;
  if (port->usb->ReadPins(pins) < 0) return FtIoError;  // the adapter is gone
  // Outside CBUS bit-bang the pins read are the data bus, which says nothing about CBUS: the
  // lines are undriven then. In CBUS bit-bang a line this handle drives is at the level it
  // set, also when a load on it reads back otherwise, so that a change of one line never
  // moves another; only the lines it does not drive are taken from the pins.
  const std::uint8_t notDriven = port->cbusMode ? pins : UndrivenCbusLevels;
  levels = static_cast<std::uint8_t>(((notDriven & ~port->cbusOutputs) | port->cbusLevels) & 0x0F);
  return FtOk;
}

FtStatus LibFtdi::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  if (port->usb->SetBitmode(mask, mode) < 0) return FtIoError;
  // Any other mode, the reset included, hands the CBUS lines back to their EEPROM function.
  port->cbusMode = mode == FtBitModeCbus;
  port->cbusOutputs = port->cbusMode ? static_cast<std::uint8_t>(mask >> 4) : 0;
  port->cbusLevels = static_cast<std::uint8_t>(mask & port->cbusOutputs);
  return FtOk;
}

}  // namespace tq58
