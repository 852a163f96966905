#include "adapters/libftdi/LibUsbBackend.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "adapters/libftdi/UsbSystem.h"

namespace tq58 {

static_assert(UsbErrorTimeout == LIBUSB_ERROR_TIMEOUT);
// The line set-up hands libftdi its own codes: 8 bits, stop 0 (one bit), no parity, no flow
// control.
static_assert(BITS_8 == 8 && BITS_7 == 7 && STOP_BIT_1 == 0 && STOP_BIT_2 == 2);
static_assert(NONE == 0 && ODD == 1 && EVEN == 2 && MARK == 3 && SPACE == 4);
static_assert(SIO_DISABLE_FLOW_CTRL == 0 && SIO_RTS_CTS_HS == 0x0100 && SIO_DTR_DSR_HS == 0x0200);
static_assert(BITMODE_CBUS == 0x20);
static_assert(CbusIoModeFt232r == CBUS_IOMODE && CbusIoModeFtX == CBUSX_IOMODE);
static_assert(CBUS_TXDEN == 0 && CBUS_BB_RD == 0x0C && CBUSX_TRISTATE == 0 && CBUSX_AWAKE == 21);

namespace {

// The FTDI products libftdi knows by default; the chip generation comes from bcdDevice.
constexpr std::array<int, 5> kFtdiProducts{0x6001, 0x6010, 0x6011, 0x6014, 0x6015};

class FtdiPort final : public UsbPort {
 public:
  explicit FtdiPort(ftdi_context* ctx) : ctx_(ctx) {}
  ~FtdiPort() override { ftdi_free(ctx_); }  // also closes a device still open
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

  int SetBaudrate(int baud) override { return ftdi_set_baudrate(ctx_, baud); }
  bool BitbangEnabled() const override { return ctx_->bitbang_enabled != 0; }
  void SetBitbangEnabled(bool on) override { ctx_->bitbang_enabled = on ? 1 : 0; }
  int SetLineProperty(int bits, int stopBits, int parity) override {
    return ftdi_set_line_property(ctx_, static_cast<ftdi_bits_type>(bits),
                                  static_cast<ftdi_stopbits_type>(stopBits),
                                  static_cast<ftdi_parity_type>(parity));
  }
  int SetFlowControl(int flow) override { return ftdi_setflowctrl(ctx_, flow); }
  int SetLatencyTimer(std::uint8_t ms) override { return ftdi_set_latency_timer(ctx_, ms); }
  int GetLatencyTimer(std::uint8_t& ms) override {
    unsigned char value = 0;
    const int result = ftdi_get_latency_timer(ctx_, &value);
    ms = value;
    return result;
  }
  void SetUsbTimeouts(int readMs, int writeMs) override {
    ctx_->usb_read_timeout = readMs;
    ctx_->usb_write_timeout = writeMs;
  }
  // A stalled bulk endpoint stays stalled until the host clears it; libftdi leaves that to
  // its caller. Cleared, the read counts as one that found nothing, the write is tried again.
  int ReadData(std::uint8_t* buffer, int size) override {
    const int n = ftdi_read_data(ctx_, buffer, size);
    if (n != LIBUSB_ERROR_PIPE) return n;
    return libusb_clear_halt(ctx_->usb_dev, static_cast<unsigned char>(ctx_->out_ep)) == 0 ? 0
                                                                                          : n;
  }
  int WriteData(const std::uint8_t* data, int size) override {
    // libftdi says -1 for every failed write; the endpoint's own status tells a stall.
    const int n = ftdi_write_data(ctx_, data, size);
    const auto out = static_cast<unsigned char>(ctx_->in_ep);
    if (n >= 0 || !Halted(out) || libusb_clear_halt(ctx_->usb_dev, out) != 0) return n;
    return ftdi_write_data(ctx_, data, size);
  }
  int FlushRx() override { return ftdi_tciflush(ctx_); }
  int FlushTx() override { return ftdi_tcoflush(ctx_); }
  int FlushBoth() override { return ftdi_tcioflush(ctx_); }
  std::uint32_t BufferedRx() const override { return ctx_->readbuffer_remaining; }
  int PollModemStatus(std::uint16_t& status) override {
    unsigned short value = 0;
    const int result = ftdi_poll_modem_status(ctx_, &value);
    status = value;
    return result;
  }
  int ReadPins(std::uint8_t& pins) override { return ftdi_read_pins(ctx_, &pins); }
  int SetBitmode(std::uint8_t mask, std::uint8_t mode) override {
    return ftdi_set_bitmode(ctx_, mask, mode);
  }
  int ReadCbusFunctions(CbusFunctions& functions) override;
  int Close() override { return ftdi_usb_close(ctx_); }

 private:
  // GET_STATUS of the endpoint: bit 0 is its halt.
  bool Halted(unsigned char endpoint) {
    std::array<unsigned char, 2> status{};
    return libusb_control_transfer(
               ctx_->usb_dev,
               static_cast<std::uint8_t>(static_cast<int>(LIBUSB_ENDPOINT_IN) |
                                         static_cast<int>(LIBUSB_RECIPIENT_ENDPOINT)),
               LIBUSB_REQUEST_GET_STATUS, 0, endpoint, status.data(),
               static_cast<std::uint16_t>(status.size()), 1000) == 2 &&
           (status[0] & 0x01) != 0;
  }

  ftdi_context* ctx_;
};

// The checksum the chip keeps in the EEPROM's last word, over every word before it (on the
// FT-X without its user area, words 0x12 to 0x3F).
bool EepromChecksumHolds(const unsigned char* image, int size, bool ftx) {
  std::uint16_t sum = 0xAAAA;
  for (int word = 0; word < size / 2 - 1; ++word) {
    if (ftx && word == 0x12) word = 0x40;
    const auto value = static_cast<std::uint16_t>(image[2 * word] | (image[2 * word + 1] << 8));
    sum = static_cast<std::uint16_t>(sum ^ value);
    sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
  }
  return sum == static_cast<std::uint16_t>(image[size - 2] | (image[size - 1] << 8));
}

int FtdiPort::ReadCbusFunctions(CbusFunctions& functions) {
  if (ftdi_read_eeprom(ctx_) < 0) return EepromUnreadable;
  // An EEPROM of all 0xFF has no size; libftdi's decode would read before its buffer.
  int size = 0;
  if (ftdi_get_eeprom_value(ctx_, CHIP_SIZE, &size) < 0 || size <= 0) return EepromBlank;
  std::array<unsigned char, 256> image{};
  if (size > static_cast<int>(image.size()) ||
      ftdi_get_eeprom_buf(ctx_, image.data(), static_cast<int>(image.size())) < 0)
    return EepromUnreadable;
  // libftdi gives the FT232R's EEPROM its size whatever it holds, so a blank one gets here.
  if (std::all_of(image.begin(), image.begin() + size, [](unsigned char b) { return b == 0xFF; }))
    return EepromBlank;
  // libftdi's decode would print a wrong checksum on the program's standard error.
  if (!EepromChecksumHolds(image.data(), size, ctx_->type == TYPE_230X)) return EepromInvalid;
  if (ftdi_eeprom_decode(ctx_, 0) < 0) return EepromInvalid;
  constexpr std::array<ftdi_eeprom_value, 4> kCbus{CBUS_FUNCTION_0, CBUS_FUNCTION_1,
                                                   CBUS_FUNCTION_2, CBUS_FUNCTION_3};
  for (std::size_t i = 0; i < kCbus.size(); ++i)
    if (ftdi_get_eeprom_value(ctx_, kCbus[i], &functions[i]) < 0) return EepromInvalid;
  return 0;
}

UsbDeviceInfo Describe(ftdi_context* ctx, libusb_device* dev) {
  UsbDeviceInfo info;
  info.bus = libusb_get_bus_number(dev);
  info.address = libusb_get_device_address(dev);
  std::array<std::uint8_t, 8> ports{};
  const int depth = libusb_get_port_numbers(dev, ports.data(), static_cast<int>(ports.size()));
  if (depth > 0) info.ports.assign(ports.begin(), ports.begin() + depth);
  libusb_device_descriptor desc{};
  if (libusb_get_device_descriptor(dev, &desc) == 0) {
    info.vendor = desc.idVendor;
    info.product = desc.idProduct;
    info.bcdDevice = desc.bcdDevice;
  }
  // Reading the strings opens the device, which needs permission; without it the device is
  // still listed, only without serial and description. Absent descriptors are not asked for.
  std::array<char, 128> product{};
  std::array<char, 128> serial{};
  if (desc.iProduct == 0 && desc.iSerialNumber == 0) return info;
  if (ftdi_usb_get_strings2(ctx, dev, nullptr, 0, desc.iProduct ? product.data() : nullptr,
                            static_cast<int>(product.size()),
                            desc.iSerialNumber ? serial.data() : nullptr,
                            static_cast<int>(serial.size())) < 0)
    return info;
  info.description = product.data();
  if (desc.iSerialNumber) info.serial = serial.data();
  return info;
}

bool SameLocation(libusb_device* dev, const UsbDeviceInfo& device) {
  std::array<std::uint8_t, 8> ports{};
  const int depth = libusb_get_port_numbers(dev, ports.data(), static_cast<int>(ports.size()));
  return depth >= 0 && libusb_get_bus_number(dev) == device.bus &&
         std::vector<std::uint8_t>(ports.begin(), ports.begin() + depth) == device.ports;
}

class LibUsbBackend final : public UsbBackend {
 public:
  LibUsbBackend() = default;
  ~LibUsbBackend() override {
    if (watching_) libusb_hotplug_deregister_callback(scan_->usb_ctx, hotplug_);
    if (scan_) ftdi_free(scan_);
  }
  LibUsbBackend(const LibUsbBackend&) = delete;
  LibUsbBackend& operator=(const LibUsbBackend&) = delete;

  int Enumerate(std::vector<UsbDeviceInfo>& devices) override {
    if (!scan_) scan_ = ftdi_new();
    if (!scan_) return -1;
    for (const int product : kFtdiProducts) {
      ftdi_device_list* list = nullptr;
      const int found = ftdi_usb_find_all(scan_, &list, FtdiVendorId, product);
      for (ftdi_device_list* node = list; found > 0 && node; node = node->next)
        devices.push_back(Describe(scan_, node->dev));
      ftdi_list_free(&list);
      if (found < 0) return found;
    }
    return 0;
  }

  UsbOpenResult Open(const UsbDeviceInfo& device) override;
  UsbDeviceUse Use(const UsbDeviceInfo& device) override {
    return ReadDeviceUse(SystemRoots(), device.bus, device.ports);
  }
  std::string InstalledAccessRule() override { return FindAccessRule(UdevRuleFolders()); }

  // The callbacks come on the scanning context, from libusb_handle_events in BusChanged.
  bool WatchBus() override {
    if (watching_) return true;
    if (!scan_) scan_ = ftdi_new();
    if (!scan_ || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
    watching_ = libusb_hotplug_register_callback(
                    scan_->usb_ctx,
                    LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
                    FtdiVendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                    &LibUsbBackend::OnHotplug, this, &hotplug_) == LIBUSB_SUCCESS;
    return watching_;
  }

  bool BusChanged() override {
    if (!watching_) return false;
    timeval none{0, 0};
    libusb_handle_events_timeout_completed(scan_->usb_ctx, &none, nullptr);
    return changed_.exchange(false);
  }

 private:
  // Only notes the change: a hot-plug callback may not open the device or list the bus.
  static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event,
                                   void* self) {
    static_cast<LibUsbBackend*>(self)->changed_.store(true);
    return 0;  // stay registered
  }

  ftdi_context* scan_ = nullptr;  // kept: starting libusb for every port search is costly
  bool watching_ = false;
  libusb_hotplug_callback_handle hotplug_ = 0;
  // Set by the callback, whichever thread libusb calls it on; taken by BusChanged.
  std::atomic<bool> changed_{false};
};

// The device is looked up again in a context of its own, so the open handle lives and dies
// with that context and not with the one used for scanning.
UsbOpenResult LibUsbBackend::Open(const UsbDeviceInfo& device) {
  ftdi_context* ctx = NewFtdiContext();
  if (!ctx) return {nullptr, -3, "libusb could not be started"};
  ftdi_device_list* list = nullptr;
  const int found = ftdi_usb_find_all(ctx, &list, device.vendor, device.product);
  libusb_device* dev = nullptr;
  for (ftdi_device_list* node = list; found > 0 && node && !dev; node = node->next)
    if (SameLocation(node->dev, device)) dev = node->dev;
  UsbOpenResult result;
  result.error = dev ? ftdi_usb_open_dev(ctx, dev) : -3;
  // libftdi says -4 for every refusal of libusb_open; asking libusb once more tells a missing
  // permission from a device that went away.
  libusb_device_handle* probe = nullptr;
  if (result.error == -4) {
    result.accessDenied = libusb_open(dev, &probe) == LIBUSB_ERROR_ACCESS;
    if (probe) libusb_close(probe);
  }
  ftdi_list_free(&list);
  if (result.error == 0) {
    result.port = std::make_unique<FtdiPort>(ctx);
    return result;
  }
  result.message = dev ? ftdi_get_error_string(ctx) : "the adapter is no longer attached";
  ftdi_free(ctx);
  return result;
}

}  // namespace

std::unique_ptr<UsbBackend> MakeLibUsbBackend() {
  return std::make_unique<LibUsbBackend>();
}

ftdi_context* NewFtdiContext() {
  ftdi_context* ctx = ftdi_new();
  if (ctx) ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
  return ctx;
}

}  // namespace tq58
