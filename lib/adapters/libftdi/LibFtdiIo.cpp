// LibFtdiPort: moving bytes, emptying the queues, the CBUS control lines.

#include <algorithm>
#include <array>

#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibFtdiPort.h"

namespace tq58 {

namespace {

// Reads after a purge until the chip has nothing left; bounded for a device that keeps talking.
constexpr int kMaxDrainReads = 8;

// One look at what has arrived: a count, 0 for nothing, or a libusb error.
int ReadSome(UsbPort& usb, std::uint8_t* buffer, int size) {
  const int n = usb.ReadData(buffer, size);
  return n == UsbErrorTimeout ? 0 : n;
}

}  // namespace

CbusState CbusAfterBitMode(std::uint8_t mask, std::uint8_t mode) {
  CbusState state;
  state.bitBang = mode == LibFtdi::CbusBitBang;
  state.outputs = state.bitBang ? static_cast<std::uint8_t>(mask >> 4) : 0;
  state.levels = static_cast<std::uint8_t>(mask & state.outputs);
  return state;
}

std::uint8_t CbusLevels(const CbusState& state, std::uint8_t pins) {
  const std::uint8_t notDriven = state.bitBang ? pins : LibFtdi::UndrivenCbusLevels;
  return static_cast<std::uint8_t>(((notDriven & ~state.outputs) | state.levels) & 0x0F);
}

int LibFtdiPort::Read(std::uint8_t* buffer, int count) {
  if (count <= 0) return 0;
  // libftdi hands back at once whatever is there; waiting for the rest up to the read
  // time-out is done here, on the clock.
  const Millis deadline = clock_.Now() + static_cast<Millis>(readMs_);
  int received = 0;
  for (;;) {
    const int n = ReadSome(*usb_, buffer + received, count - received);
    if (n < 0) return -1;
    received += n;
    if (received >= count) return received;
    const Millis now = clock_.Now();
    if (now >= deadline) return received;
    clock_.SleepUntil(std::min(now + LibFtdi::PollIntervalMs, deadline));
  }
}

int LibFtdiPort::Write(const std::uint8_t* bytes, int count) {
  int written = 0;
  bool failed = count < 0;
  if (!failed) {
    // The libusb time-out of a write follows its length: the port has no write time-out,
    // and a write must still end if the adapter stops taking bytes.
    ApplyUsbTimeouts(static_cast<std::uint32_t>(count));
    const int n = usb_->WriteData(bytes, count);
    failed = n < 0;
    if (!failed) written = n;
  }
  // Fewer bytes than asked outranks a failure: a write that took none of them says so.
  if (written != count) return -2;
  return failed ? -1 : 0;
}

void LibFtdiPort::DrainRx() {
  // The FT232R may still hand out a byte it held during the flush.
  std::array<std::uint8_t, 64> scratch{};
  for (int i = 0; i < kMaxDrainReads; ++i) {
    if (ReadSome(*usb_, scratch.data(), static_cast<int>(scratch.size())) <= 0) break;
  }
}

void LibFtdiPort::Purge() {
  if (usb_->FlushBoth() < 0) return;
  DrainRx();
}

std::optional<std::uint32_t> LibFtdiPort::Unsent() {
  // The chip keeps no queue counters. A write returns once the chip has taken the bytes, not
  // once they are on the line: at 2400 baud they may sit in its transmit buffer for a while.
  // Its line status tells whether the transmitter has emptied; until then one byte counts as
  // waiting, as the chip does not say how many there are.
  std::uint16_t modem = 0;
  if (usb_->PollModemStatus(modem) < 0) return std::nullopt;
  return (modem & ModemTransmitterEmpty) != 0 ? 0u : 1u;
}

bool LibFtdiPort::DriveCbus(std::uint8_t change) {
  std::uint8_t pins = 0;
  if (usb_->ReadPins(pins) < 0) return false;  // the adapter is gone
  const std::uint8_t levels = CbusLevelsAfter(CbusLevels(cbus_, pins), change);
  constexpr std::uint8_t AllCbusOutputs = 0xF0;
  const auto mask = static_cast<std::uint8_t>(AllCbusOutputs | levels);
  if (usb_->SetBitmode(mask, LibFtdi::CbusBitBang) < 0) return false;
  cbus_ = CbusAfterBitMode(mask, LibFtdi::CbusBitBang);
  return true;
}

}  // namespace tq58
