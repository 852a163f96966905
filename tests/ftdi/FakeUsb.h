#pragma once
// A model of FTDI chips on a USB bus as libftdi presents them through the seam: reads return
// at once with what has arrived, the baud rate is multiplied by 4 while libftdi's bit-bang
// flag is set, an FT232R may keep a byte over a flush, and a chip can be pulled out. Bytes
// from the device reach the chip at set times on the test's clock; bytes written leave the
// chip at the baud rate on the line, and until they have, its transmitter is not empty.
// Outside CBUS bit-bang the pin read shows the data bus; in it, the CBUS lines. Around the
// chip, the system may refuse the user, ftdi_sio or another program may hold it; its EEPROM may
// give the CBUS lines other functions, and it may keep a latency timer of its own.

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "adapters/libftdi/UsbBackend.h"

namespace tq58::test {

inline constexpr Millis NeverEmpties = std::numeric_limits<Millis>::max();

struct Arrival {
  Millis at = 0;
  std::vector<std::uint8_t> bytes;
};

struct FakeChip {
  UsbDeviceInfo info;

  // Behaviour set by the test.
  bool plugged = true;
  Millis unplugAt = -1;  // pulled out at this clock time; -1: never
  int openError = 0;     // libftdi's code for a refused open; 0: opens
  // The user may not open it: the open says so (-4, access denied) and the list has no strings,
  // which libftdi reads by opening the device.
  bool accessDenied = false;
  bool detachDenied = false;      // -8: ftdi_sio may not be detached
  bool claimedElsewhere = false;  // another program has claimed the interface: -5
  bool driverDetachable = true;   // ftdi_sio, when bound (use.driver), lets go of it
  UsbDeviceUse use;               // what the system reports about it
  bool latencyFails = false;
  bool latencyIgnored = false;      // the chip acknowledges a latency timer and keeps its own
  int eepromError = 0;              // what reading the CBUS functions returns; 0: they are read
  CbusFunctions cbus{};             // from the EEPROM; Attach sets I/O mode for the chip
  bool keepsByteOverFlush = false;  // the FT232R habit
  bool chatters = false;            // one more byte on every read, for ever
  int timedOutReads = 0;            // so many reads end in a libusb time-out
  std::uint8_t dataBusPins = 0;     // what the pin read reports outside CBUS bit-bang
  std::uint8_t cbusHeldLow = 0;     // CBUS lines a load holds low, driven high or not
  std::vector<Arrival> arrivals;    // in time order
  // The transmitter has bytes to send until this time; every write adds their line time.
  // NeverEmpties: it stays busy whatever is done.
  Millis transmitsUntil = 0;

  // What the chip and libftdi's context were told.
  bool open = false;
  int opens = 0;
  int closes = 0;
  int baudOnLine = 0;
  bool bitbangFlag = false;  // libftdi's ctx->bitbang_enabled
  int bits = 0;
  int stopBits = -1;
  int parity = -1;
  int flow = -1;
  int latencyMs = 16;
  int usbReadTimeoutMs = 5000;
  int usbWriteTimeoutMs = 5000;
  std::uint8_t bitMask = 0;
  std::uint8_t bitMode = 0;
  std::vector<std::uint8_t> cbusMasks;  // every mask set in CBUS bit-bang, in order
  Millis closedAt = -1;
  std::vector<std::uint8_t> written;
  std::vector<std::string> flushes;  // "rx", "tx", "both"

  // Bytes on their way: in the chip, and fetched by libftdi but not yet handed out.
  std::deque<std::uint8_t> chipFifo;
  std::deque<std::uint8_t> libBuffer;
};

class FakeBus final : public UsbBackend {
 public:
  explicit FakeBus(Clock& clock) : clock_(clock) {}
  std::shared_ptr<FakeChip> Attach(UsbDeviceInfo info);

  int Enumerate(std::vector<UsbDeviceInfo>& devices) override;
  UsbOpenResult Open(const UsbDeviceInfo& device) override;
  UsbDeviceUse Use(const UsbDeviceInfo& device) override;
  std::string InstalledAccessRule() override { return installedRule; }
  // As libusb's hot-plug: a change is told when the chips plugged in differ from those at the
  // last look.
  bool WatchBus() override;
  bool BusChanged() override;

  bool scanFails = false;
  std::string installedRule;  // where the udev rule lies; empty: not installed
  bool hotplug = true;        // the platform tells of arrivals and departures
  // What was asked of it.
  int enumerations = 0;
  int watches = 0;
  int services = 0;  // BusChanged calls

 private:
  std::vector<const FakeChip*> Plugged() const;

  Clock& clock_;
  std::vector<std::shared_ptr<FakeChip>> chips_;
  bool watched_ = false;
  std::vector<const FakeChip*> seen_;  // plugged in at the last look
};

// A device description for the tests: an FTDI chip at a bus/port path.
UsbDeviceInfo Device(std::uint16_t product, std::uint16_t bcdDevice, std::uint8_t bus,
                     std::vector<std::uint8_t> ports, const char* serial = nullptr);

}  // namespace tq58::test
