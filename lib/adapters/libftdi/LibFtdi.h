#pragma once
// Real adapters through libftdi1: the FT232R and FT-X chips on the USB bus as the narrow
// adapter port. The other FTDI chips are listed on the bus too, and passed over.
//
// Threads: one lock serialises what shares the scanning libusb context and the adapter list
// (List, Open, PollBusEvents, LastOpenHint). An open port has a libftdi context of its own,
// so its reads and writes take no lock and run beside the other ports and the bus calls. The
// finding of a failed open is kept per thread, so each device's thread hears of its own.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Gettext.h"
#include "tq58/Port.h"
#include "adapters/libftdi/UsbBackend.h"

namespace tq58 {

class LibFtdi final : public AdapterPorts {
 public:
  // The USB bus through libftdi1; open failures are explained on std::cerr. Read time-outs
  // and the pauses of a closing port run on `clock`.
  explicit LibFtdi(Clock& clock);
  // Any backend; diagnostics may be null. A failed open is explained in the catalogue's
  // language (the session's, which must outlive this object).
  LibFtdi(Clock& clock, std::unique_ptr<UsbBackend> backend, std::ostream* diagnostics,
          const Catalogue& catalogue = BuiltInEnglish());
  ~LibFtdi() override;
  LibFtdi(const LibFtdi&) = delete;
  LibFtdi& operator=(const LibFtdi&) = delete;

  // Scans the bus anew: the PortIds of the FT232R and FT-X chips in port-path order.
  std::vector<std::uint32_t> List(int max) override;
  // Scans the bus anew and opens the adapter of that PortId among the first
  // OpenAdapterCapacity listed: latency timer, baud rate, 8N1, no flow control, read time-out
  // AdapterReadTimeoutMs. The line set-up is not checked: a failure shows up as a missing
  // reply later. An open port is independent of this object: it may outlive it.
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;
  // The finding of the calling thread's last failed Open, as tq58ctl doctor words it; cleared
  // by that thread's next list or open.
  std::string LastOpenHint() const override;
  // The FT232R and FT-X chips that arrived or left, found by comparing the bus with the one of
  // the last call: at once when libusb's hot-plug says a device came or went, at most every
  // BusListIntervalMs (on the clock) where the platform has no hot-plug. An adapter pulled out
  // and plugged in again between two calls left and arrived (its device number changed): a
  // port still open on it is dead. The first call starts
  // watching and takes the bus as it is; a scan that fails reports nothing and is tried again
  // at the next call. Leaves the last open's finding alone.
  std::vector<BusEvent> PollBusEvents() override;

  // 2 ms instead of the chip's 16: a short reply is not held back waiting for more.
  static constexpr std::uint8_t LatencyMs = 2;
  // How often a blocking read looks for more bytes.
  static constexpr Millis PollIntervalMs = 1;
  // The CBUS levels reported while a port drives none of the lines (before its first CBUS
  // bit-bang, or after the bit mode is reset): all high, where the chip's weak pull-ups hold a
  // CBUS line in I/O mode that nothing drives. The first line change after opening thus leaves
  // CBUS0/1 where they stood and keeps CBUS2, the device's restart line, high until the
  // sequence itself pulls it low. Connect and disconnect both leave CBUS0..2 high, so an
  // adapter opened again starts from the levels it was left at.
  static constexpr std::uint8_t UndrivenCbusLevels = 0x0F;
  // libftdi's CBUS bit-bang mode.
  static constexpr std::uint8_t CbusBitBang = 0x20;
  // What the close waits after the transmit queue has drained, before it lets go.

 private:
  struct Listed {
    UsbDeviceInfo usb;
    std::uint32_t type = 0;
    std::uint32_t portId = 0;
  };

  // Every FTDI chip on the bus, in port-path order; empty when the bus cannot be scanned.
  void Scan();
  void ReportOpenFailure(const std::string& hint);
  // Every FTDI chip on the bus, in port-path order; nothing when the bus cannot be scanned.
  std::optional<std::vector<Listed>> ScanBus();

  Clock& clock_;
  // Guards everything below: the backend's scanning side and what was found with it.
  mutable std::mutex mutex_;
  std::unique_ptr<UsbBackend> backend_;
  std::ostream* diagnostics_;
  const Catalogue& catalogue_;
  std::vector<Listed> listed_;
  // The last failed open's finding, by the thread that made it.
  std::map<std::thread::id, std::string> openHints_;
  // The bus events' side: the PortIds of the taken chips as last compared.
  std::optional<std::vector<std::uint32_t>> known_;
  std::map<std::uint32_t, std::uint8_t> knownAddresses_;  // their device numbers
  bool watching_ = false;  // libusb's hot-plug tells of changes
  bool rescan_ = false;    // a change was heard, the scan after it failed
  Millis lastScanAt_ = 0;
};

// The CBUS lines as an open port set them: the chip cannot report which are outputs.
struct CbusState {
  bool bitBang = false;          // in CBUS bit-bang
  std::uint8_t outputs = 0;      // CBUS0..3 in the low 4 bits
  std::uint8_t levels = 0;       // of the outputs
};

// What setting bit mode `mode` with `mask` (high nibble the outputs, low nibble their levels)
// leaves. Any other mode than CBUS bit-bang, the reset included, hands the CBUS lines back to
// their EEPROM function.
CbusState CbusAfterBitMode(std::uint8_t mask, std::uint8_t mode);

// The levels of CBUS0..3 (low 4 bits) given what the pin read showed. Outside CBUS bit-bang
// the pins read are the data bus, which says nothing about CBUS: the lines are undriven then
// (UndrivenCbusLevels). In CBUS bit-bang a driven line is at the level it was set to, also when
// a load on it reads back otherwise, so that a change of one line never moves another; only
// the lines not driven are taken from the pins.
std::uint8_t CbusLevels(const CbusState& state, std::uint8_t pins);

}  // namespace tq58
