/*
 * Plays the USB bus and its FTDI chips in memory, on the test's clock. The bus and the test share
 * each chip's record: the test sets faults and arrivals in it, and a port opened on the bus acts
 * on the same record, so the test can read back what was done. Received bytes pass from the
 * arrivals into the chip's FIFO, then into the library's buffer, then to the caller. Nothing runs
 * in the background; due bytes move only when a port reads or flushes.
 */
#include "FakeUsb.h"

#include <algorithm>

namespace tq58::test {

namespace {

constexpr int kNoDevice = -4;  // LIBUSB_ERROR_NO_DEVICE
constexpr std::uint8_t kCbusMode = 0x20;

class FakePort final : public UsbPort {
 public:
  FakePort(std::shared_ptr<FakeChip> chip, Clock& clock) : chip_(std::move(chip)), clock_(clock) {}
  // Frees the chip for another open but does not count as a close, so `closes` tells whether Close
  // was called.
  ~FakePort() override { chip_->open = false; }
  FakePort(const FakePort&) = delete;
  FakePort& operator=(const FakePort&) = delete;

  int SetBaudrate(int baud) override {
    if (!Present()) return -2;
    // With the bit-bang flag on, the line runs at four times the rate asked for: 2400 gives 9600.
    // The flag must be off when a serial rate is set.
    chip_->baudOnLine = chip_->bitbangFlag ? baud * 4 : baud;
    return 0;
  }
  bool BitbangEnabled() const override { return chip_->bitbangFlag; }
  void SetBitbangEnabled(bool on) override { chip_->bitbangFlag = on; }
  int SetLineProperty(int bits, int stopBits, int parity) override {
    if (!Present()) return -1;
    chip_->bits = bits;
    chip_->stopBits = stopBits;
    chip_->parity = parity;
    return 0;
  }
  int SetFlowControl(int flow) override {
    if (!Present()) return -1;
    chip_->flow = flow;
    return 0;
  }
  int SetLatencyTimer(std::uint8_t ms) override {
    if (!Present() || chip_->latencyFails) return -2;
    // An ignored setting still reports success; only reading the timer back shows the old value.
    if (!chip_->latencyIgnored) chip_->latencyMs = ms;
    return 0;
  }
  int GetLatencyTimer(std::uint8_t& ms) override {
    if (!Present()) return -2;
    ms = static_cast<std::uint8_t>(chip_->latencyMs);
    return 0;
  }
  int ReadCbusFunctions(CbusFunctions& functions) override {
    if (!Present()) return EepromUnreadable;
    if (chip_->eepromError != 0) return chip_->eepromError;
    functions = chip_->cbus;
    return 0;
  }
  void SetUsbTimeouts(int readMs, int writeMs) override {
    chip_->usbReadTimeoutMs = readMs;
    chip_->usbWriteTimeoutMs = writeMs;
  }
  int ReadData(std::uint8_t* buffer, int size) override;
  int WriteData(const std::uint8_t* data, int size) override {
    if (!Present()) return kNoDevice;
    chip_->written.insert(chip_->written.end(), data, data + size);
    // The write ends once the chip has taken the bytes; they go out behind those still there.
    Millis& until = chip_->transmitsUntil;
    // With 24 bytes at 2400 baud, 100 ms are added: to the end of the bytes still waiting, or to
    // now if the line is idle. A transmitter that never empties stays so.
    if (until != NeverEmpties) until = std::max(until, clock_.Now()) + LineMs(size);
    return size;
  }
  int FlushRx() override { return Flush("rx", true, false); }
  int FlushTx() override { return Flush("tx", false, true); }
  int FlushBoth() override { return Flush("both", true, true); }
  std::uint32_t BufferedRx() const override {
    return static_cast<std::uint32_t>(chip_->libBuffer.size());
  }
  int PollModemStatus(std::uint16_t& status) override {
    if (!Present()) return -1;
    // Line status: THRE and TEMT once everything has gone out, neither while bytes wait.
    const bool empty = clock_.Now() >= chip_->transmitsUntil;
    // The line status is the high byte, where 0x60 holds both bits.
    status = empty ? 0x6001 : 0x0001;
    return 0;
  }
  int ReadPins(std::uint8_t& pins) override {
    if (!Present()) return -1;
    if (chip_->bitMode != kCbusMode) {
      pins = chip_->dataBusPins;
      return 0;
    }
    // Outputs at their levels, the other lines pulled up, a held line low; the upper four
    // bits carry no CBUS line.
    const auto outputs = static_cast<std::uint8_t>(chip_->bitMask >> 4);
    const auto lines = static_cast<std::uint8_t>(((chip_->bitMask & outputs) | (~outputs & 0x0F)) &
                                                 ~chip_->cbusHeldLow);
    pins = static_cast<std::uint8_t>((chip_->dataBusPins & 0xF0) | (lines & 0x0F));
    return 0;
  }
  int SetBitmode(std::uint8_t mask, std::uint8_t mode) override {
    if (!Present()) return -1;
    chip_->bitMask = mask;
    chip_->bitMode = mode;
    chip_->bitbangFlag = mode != 0;  // libftdi: every mode but the reset counts as bit-bang
    if (mode == kCbusMode) chip_->cbusMasks.push_back(mask);
    return 0;
  }
  int Close() override {
    chip_->open = false;
    ++chip_->closes;
    chip_->closedAt = clock_.Now();
    return Present() ? 0 : -1;
  }

 private:
  bool Present() const {
    // A negative unplugAt means no unplugging is planned. At the planned moment itself the chip is
    // already gone.
    return chip_->plugged && (chip_->unplugAt < 0 || clock_.Now() < chip_->unplugAt);
  }
  void Deliver() {
    auto& arrivals = chip_->arrivals;
    // Stops at the first arrival that is not yet due, so arrivals must be listed in order of time.
    while (!arrivals.empty() && arrivals.front().at <= clock_.Now()) {
      chip_->chipFifo.insert(chip_->chipFifo.end(), arrivals.front().bytes.begin(),
                             arrivals.front().bytes.end());
      arrivals.erase(arrivals.begin());
    }
    // A chattering chip adds a byte at each delivery, so a flush cannot silence it.
    if (chip_->chatters) chip_->chipFifo.push_back(0x55);
  }
  // Line time of `size` bytes at the rate on the line, 10 bits each, rounded up.
  Millis LineMs(int size) const {
    // The minimum of 1 avoids a division by zero. One byte at 2400 baud takes 4.17 ms and counts
    // as 5.
    const Millis baud = std::max(chip_->baudOnLine, 1);
    return (Millis{size} * 10 * 1000 + baud - 1) / baud;
  }
  int Flush(const char* which, bool rx, bool tx) {
    if (!Present()) return -1;
    chip_->flushes.emplace_back(which);
    if (tx && chip_->transmitsUntil != NeverEmpties)
      chip_->transmitsUntil = std::min(chip_->transmitsUntil, clock_.Now());
    if (!rx) return 0;
    // Bytes already due are brought in first, so the flush drops them too instead of leaving them
    // for the next read.
    Deliver();
    const bool keep = chip_->keepsByteOverFlush && !chip_->chipFifo.empty();
    // Taken before the FIFO is cleared: the newest byte survives the flush.
    const std::uint8_t kept = keep ? chip_->chipFifo.back() : 0;
    chip_->chipFifo.clear();
    chip_->libBuffer.clear();
    if (keep) chip_->chipFifo.push_back(kept);
    return 0;
  }

  std::shared_ptr<FakeChip> chip_;
  Clock& clock_;
};

int FakePort::ReadData(std::uint8_t* buffer, int size) {
  if (!Present()) return kNoDevice;
  // A timed-out read moves no bytes, so they are still there for a later one.
  if (chip_->timedOutReads > 0) {
    --chip_->timedOutReads;
    return UsbErrorTimeout;
  }
  Deliver();
  auto& lib = chip_->libBuffer;
  const auto wanted = static_cast<std::size_t>(size);
  // With 10 bytes in the chip and 4 wanted, all 10 move over, 4 are returned and 6 stay counted by
  // BufferedRx.
  if (lib.size() < wanted) {  // libftdi fetches all the chip has, keeps what was not asked for
    lib.insert(lib.end(), chip_->chipFifo.begin(), chip_->chipFifo.end());
    chip_->chipFifo.clear();
  }
  const std::size_t n = std::min(wanted, lib.size());
  std::copy_n(lib.begin(), n, buffer);
  lib.erase(lib.begin(), lib.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int>(n);
}

}  // namespace

std::shared_ptr<FakeChip> FakeBus::Attach(UsbDeviceInfo info) {
  auto chip = std::make_shared<FakeChip>();
  chip->info = std::move(info);
  // Set up for the program: every CBUS line in I/O mode.
  chip->cbus.fill(chip->info.bcdDevice == 0x1000 ? CbusIoModeFtX : CbusIoModeFt232r);
  chips_.push_back(chip);
  return chip;
}

std::vector<const FakeChip*> FakeBus::Plugged() const {
  std::vector<const FakeChip*> plugged;
  for (const auto& chip : chips_)
    if (chip->plugged) plugged.push_back(chip.get());
  return plugged;
}

bool FakeBus::WatchBus() {
  ++watches;
  // Without hotplug support the watch is refused, and BusChanged then reports nothing.
  watched_ = hotplug;
  seen_ = Plugged();
  return watched_;
}

bool FakeBus::BusChanged() {
  ++services;
  if (!watched_) return false;
  std::vector<const FakeChip*> now = Plugged();
  // Compares which chips are plugged now with the last look. One pulled out and put back between
  // two calls goes unnoticed, and each change is reported once.
  const bool changed = now != seen_;
  seen_ = std::move(now);
  return changed;
}

int FakeBus::Enumerate(std::vector<UsbDeviceInfo>& devices) {
  ++enumerations;
  if (scanFails) return -5;
  for (const auto& chip : chips_) {
    if (!chip->plugged) continue;
    devices.push_back(chip->info);
    if (chip->accessDenied) {
      // Only the listed copy loses its texts; the chip keeps them for when access is granted.
      devices.back().serial.reset();
      devices.back().description.clear();
    }
  }
  return 0;
}

UsbDeviceUse FakeBus::Use(const UsbDeviceInfo& device) {
  for (const auto& chip : chips_)
    if (chip->plugged && chip->info.bus == device.bus && chip->info.ports == device.ports)
      return chip->use;
  return {};
}

// The order of the checks decides which refusal is reported when several apply: missing access
// comes before a claim by another program.
UsbOpenResult FakeBus::Open(const UsbDeviceInfo& device) {
  const auto it = std::find_if(chips_.begin(), chips_.end(), [&](const auto& chip) {
    return chip->plugged && chip->info.bus == device.bus && chip->info.ports == device.ports;
  });
  if (it == chips_.end()) return {nullptr, -3, "the adapter is no longer attached"};
  FakeChip& chip = **it;
  if (chip.accessDenied) return {nullptr, -4, "libusb_open() failed", true};
  if (chip.openError != 0) return {nullptr, chip.openError, "libusb_open() failed"};
  const bool driverStays = !chip.use.driver.empty() && !chip.driverDetachable;
  if (chip.detachDenied && !chip.use.driver.empty())
    return {nullptr, -8, "inappropriate permissions on device!"};
  // Three causes share one answer, so the caller has to ask Use to tell them apart.
  if (chip.open || chip.claimedElsewhere || driverStays)
    return {nullptr, -5, "unable to claim usb device"};
  chip.open = true;
  ++chip.opens;
  chip.baudOnLine = 9600;  // libftdi's open sets 9600 and a fresh context
  chip.bitbangFlag = false;
  // Only the library's buffer starts empty; bytes in the chip's FIFO outlast a close and are read
  // after the next open.
  chip.libBuffer.clear();
  return {std::make_unique<FakePort>(*it, clock_), 0, ""};
}

UsbDeviceInfo Device(std::uint16_t product, std::uint16_t bcdDevice, std::uint8_t bus,
                     std::vector<std::uint8_t> ports, const char* serial) {
  UsbDeviceInfo info;
  info.bus = bus;
  info.ports = std::move(ports);
  info.vendor = FtdiVendorId;
  info.product = product;
  info.bcdDevice = bcdDevice;
  // A null serial leaves the field unset, which differs from an empty text.
  if (serial) info.serial = serial;
  info.description = "FT232R USB UART";
  return info;
}

}  // namespace tq58::test
