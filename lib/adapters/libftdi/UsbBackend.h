#pragma once
// The thin seam between LibFtdi and libftdi1 / libusb. LibUsbBackend makes the library calls;
// the tests put a model of the chip behind it. Every call keeps libftdi's own meaning, quirks
// included (the baud rate multiplied by 4 while a bit mode is on, reads that return at once),
// so that the code above it is exercised the way it runs against a real adapter.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq58 {

inline constexpr std::uint16_t FtdiVendorId = 0x0403;
// libusb's LIBUSB_ERROR_TIMEOUT: a bulk transfer that saw nothing in its time.
inline constexpr int UsbErrorTimeout = -7;
// TEMT, bit 6 of the line status byte, in PollModemStatus's value: the chip's transmit buffer
// and its shift register are both empty, the last byte written has left on the line.
inline constexpr std::uint16_t ModemTransmitterEmpty = 0x4000;

// What the bus tells about one FTDI device without opening it (the strings excepted).
struct UsbDeviceInfo {
  std::uint8_t bus = 0;
  std::vector<std::uint8_t> ports;  // port numbers from the root hub down
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::uint16_t bcdDevice = 0;
  // The device number the bus gave it: a new one at every plug-in, also in the same port.
  std::uint8_t address = 0;
  // Empty when the device has no serial descriptor or it could not be read (no permission).
  std::optional<std::string> serial;
  std::string description;
};

// What the system around libusb tells about one device: who else uses it.
struct UsbDeviceUse {
  std::string driver;  // the kernel driver bound to its first interface ("ftdi_sio"); empty: none
  std::string tty;     // the serial device that driver offers, "/dev/ttyUSB0"; empty: none
  std::string node;    // the USB device node libusb opens, "/dev/bus/usb/001/005"; empty: unknown
  // Other programs that have the tty or the node open, "minicom (pid 4242)". Only programs
  // whose open files the user may see are found.
  std::vector<std::string> holders;
};

// The functions the EEPROM gives CBUS0..CBUS3, in libftdi's codes for the chip: ftdi_cbus_func
// on the FT232R, ftdi_cbusx_func on the FT-X.
using CbusFunctions = std::array<int, 4>;
inline constexpr int CbusIoModeFt232r = 0x0A;  // CBUS_IOMODE
inline constexpr int CbusIoModeFtX = 0x08;     // CBUSX_IOMODE
// ReadCbusFunctions' failures.
inline constexpr int EepromUnreadable = -1;
inline constexpr int EepromBlank = -2;
inline constexpr int EepromInvalid = -3;  // libftdi cannot decode it (a wrong checksum)

// One opened adapter. Destroying it frees the library context (and closes the device if
// Close was not called).
class UsbPort {
 public:
  virtual ~UsbPort() = default;
  // ftdi_set_baudrate: multiplies the rate by 4 while BitbangEnabled() is set.
  virtual int SetBaudrate(int baud) = 0;
  virtual bool BitbangEnabled() const = 0;
  virtual void SetBitbangEnabled(bool on) = 0;
  // ftdi_set_line_property with libftdi's codes: bits 7/8, stop 0 (1), 1 (1.5), 2 (2),
  // parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
  virtual int SetLineProperty(int bits, int stopBits, int parity) = 0;
  virtual int SetFlowControl(int flow) = 0;
  virtual int SetLatencyTimer(std::uint8_t ms) = 0;
  // ftdi_get_latency_timer.
  virtual int GetLatencyTimer(std::uint8_t& ms) = 0;
  // Milliseconds libusb may spend on one bulk transfer; 0 would mean forever.
  virtual void SetUsbTimeouts(int readMs, int writeMs) = 0;
  // ftdi_read_data: returns at once with what is there (0 if nothing), or a libusb error.
  virtual int ReadData(std::uint8_t* buffer, int size) = 0;
  virtual int WriteData(const std::uint8_t* data, int size) = 0;
  virtual int FlushRx() = 0;
  virtual int FlushTx() = 0;
  virtual int FlushBoth() = 0;
  // Bytes fetched from the chip that ReadData has not handed out yet.
  virtual std::uint32_t BufferedRx() const = 0;
  // ftdi_poll_modem_status: the chip's two status bytes, the modem lines in the low 8 bits and
  // the line status in the high 8 (ModemTransmitterEmpty among them).
  virtual int PollModemStatus(std::uint16_t& status) = 0;
  // ftdi_read_pins. In CBUS bit-bang the low 4 bits are CBUS0..3; in every other mode the
  // read shows the data bus (TXD, RXD, RTS#, CTS#, ...), not CBUS.
  virtual int ReadPins(std::uint8_t& pins) = 0;
  virtual int SetBitmode(std::uint8_t mask, std::uint8_t mode) = 0;
  // ftdi_read_eeprom, ftdi_eeprom_decode and ftdi_get_eeprom_value(CBUS_FUNCTION_0..3): what
  // the EEPROM makes of CBUS0..3 from the next plug-in on. Reads only; the lines keep their
  // levels. 0, or EepromUnreadable, EepromBlank, EepromInvalid.
  virtual int ReadCbusFunctions(CbusFunctions& functions) = 0;
  virtual int Close() = 0;
};

struct UsbOpenResult {
  std::unique_ptr<UsbPort> port;  // empty on failure
  int error = 0;                  // libftdi's code: -4 open, -5 claim, -8 permission, ...
  std::string message;
  // libusb itself refused the user access to the device (LIBUSB_ERROR_ACCESS behind a -4).
  bool accessDenied = false;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // Appends every FTDI device on the bus; a negative result when the bus cannot be scanned.
  virtual int Enumerate(std::vector<UsbDeviceInfo>& devices) = 0;
  // Opens the device at the bus/port path of `device`.
  virtual UsbOpenResult Open(const UsbDeviceInfo& device) = 0;
  // Who uses the device besides us: kernel driver, tty, other programs. Nothing is opened.
  virtual UsbDeviceUse Use(const UsbDeviceInfo& device) = 0;
  // Where the udev rule that gives users access to the adapters is installed; empty when it
  // is in none of the folders udev reads.
  virtual std::string InstalledAccessRule() = 0;
  // Asks to hear of FTDI devices arriving on the bus and leaving it (libusb's hot-plug); false
  // where the platform cannot tell (no LIBUSB_CAP_HAS_HOTPLUG) or the request fails.
  virtual bool WatchBus() = 0;
  // Handles what libusb has pending without waiting for more; whether an FTDI device arrived
  // or left since the last call. Always false unless WatchBus succeeded.
  virtual bool BusChanged() = 0;
};

}  // namespace tq58
