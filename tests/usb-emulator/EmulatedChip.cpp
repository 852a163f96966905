#include "EmulatedChip.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "adapters/sim/SimTime.h"

namespace tq58::usbemu {

namespace {

constexpr std::uint16_t kVendorId = 0x0403;
constexpr std::uint32_t kDeviceBaud = 2400;
constexpr std::uint8_t kCbusBitBang = 0x20;
// The data bus as CBUS reads outside a bit mode would show it: TXD, RXD high, RTS# and CTS#
// low, the rest high. Nothing of CBUS in it.
constexpr std::uint8_t kDataBusPins = 0xF3;
constexpr std::uint8_t kRequestTypeIn = 0x80;
constexpr std::uint8_t kRequestTypeVendor = 0x40;
// Bits 0-3 of the modem status byte are always 1 on these chips.
constexpr std::uint8_t kModemStatusFixed = 0x01;
constexpr std::uint8_t kLineThre = 0x20;
constexpr std::uint8_t kLineTemt = 0x40;

std::size_t TransmitBuffer(ChipKind kind) {
  return kind == ChipKind::Ft232R ? 128 : 512;
}

std::size_t EepromSize(ChipKind kind) {
  return kind == ChipKind::Ft232R ? 0x80 : 0x100;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> UsbString(const std::string& text) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * text.size()), 0x03};
  for (const char c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

std::uint16_t Checksum(const std::vector<std::uint8_t>& eeprom, bool ftx) {
  std::uint16_t sum = 0xAAAA;
  for (std::size_t word = 0; word < eeprom.size() / 2 - 1; ++word) {
    if (ftx && word == 0x12) word = 0x40;  // the FT-X's user area is not summed
    const auto value = static_cast<std::uint16_t>(eeprom[2 * word] | (eeprom[2 * word + 1] << 8));
    sum = static_cast<std::uint16_t>(sum ^ value);
    sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
  }
  return sum;
}

}  // namespace

namespace {
Millis RealNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Millis EmulatorClock::Now() const {
  return RealNow() + offset_.load();
}

void EmulatorClock::SleepUntil(Millis t) {
  Millis offset = offset_.load();
  while (t - RealNow() > offset && !offset_.compare_exchange_weak(offset, t - RealNow())) {
  }
}

std::uint32_t BaudFromDivisor(std::uint16_t value, std::uint16_t index) {
  // 14 bits of divisor, three bits of eighths spread over wValue and wIndex; 3 MHz base.
  static constexpr std::array<std::uint32_t, 8> kEighths{0, 4, 2, 1, 3, 5, 6, 7};
  const std::uint32_t whole = value & 0x3FFF;
  const std::uint32_t code = static_cast<std::uint32_t>((value >> 14) | ((index & 1) << 2));
  if (whole == 0 && code == 0) return 3000000;
  if (whole == 1 && code == 0) return 2000000;
  const std::uint32_t eighths = whole * 8 + kEighths[code];
  return (3000000u * 8u + eighths / 2) / eighths;
}

EmulatedChip::EmulatedChip(EmulatorClock& clock, ChipConfig config)
    : clock_(clock), config_(std::move(config)) {
  BuildEeprom();
  if (config_.withDevice) {
    device_ = std::make_unique<SimDevice>(config_.device);
    line_.SetListener(
        [this](std::uint8_t byte, LineTime at) { return device_->Receive(byte, at); });
    device_->SetPresent([this] { Sync(); });
    device_->PowerOff(Now());
  }
}

LineTime EmulatedChip::Now() const {
  return MsToLine(clock_.Now());
}

void EmulatedChip::Sync() {
  if (syncing_) return;
  syncing_ = true;
  const LineTime now = Now();
  line_.RunUntil(now);
  if (device_) device_->AdvanceTo(now);
  syncing_ = false;
}

std::uint16_t EmulatedChip::ProductId() const {
  return config_.kind == ChipKind::Ft232R ? 0x6001 : 0x6015;
}

std::vector<std::uint8_t> EmulatedChip::Descriptors() const {
  const std::uint16_t bcd = config_.kind == ChipKind::Ft232R ? 0x0600 : 0x1000;
  std::vector<std::uint8_t> d{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08,
                              static_cast<std::uint8_t>(kVendorId & 0xFF),
                              static_cast<std::uint8_t>(kVendorId >> 8),
                              static_cast<std::uint8_t>(ProductId() & 0xFF),
                              static_cast<std::uint8_t>(ProductId() >> 8),
                              static_cast<std::uint8_t>(bcd & 0xFF), static_cast<std::uint8_t>(bcd >> 8),
                              0x01, 0x02, static_cast<std::uint8_t>(config_.serial ? 0x03 : 0x00),
                              0x01};
  const std::vector<std::uint8_t> configuration{
      0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x2D,  // one interface, 90 mA
      0x09, 0x04, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x02,  // vendor class, two endpoints
      0x07, 0x05, EndpointIn, 0x02, PacketSize, 0x00, 0x00,  // bulk IN, 64 bytes
      0x07, 0x05, EndpointOut, 0x02, PacketSize, 0x00, 0x00};
  d.insert(d.end(), configuration.begin(), configuration.end());
  return d;
}

void EmulatedChip::BuildEeprom() {
  const bool ftx = config_.kind == ChipKind::FtX;
  eeprom_.assign(EepromSize(config_.kind), 0x00);
  if (config_.eeprom == EepromState::Blank) {
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
    return;
  }
  if (!ftx) eeprom_[0x01] = 0x40;  // the FT232R's endpoints are 64 bytes
  PutWord(eeprom_, 0x02, kVendorId);
  PutWord(eeprom_, 0x04, ProductId());
  PutWord(eeprom_, 0x06, ftx ? 0x1000 : 0x0600);
  eeprom_[0x08] = 0xA0;  // bus powered, remote wake-up
  eeprom_[0x09] = 0x2D;  // 90 mA
  eeprom_[0x0A] = config_.serial ? 0x08 : 0x00;
  PutWord(eeprom_, 0x0C, 0x0200);
  std::size_t at = ftx ? 0xA0 : 0x18;
  const std::array<std::string, 3> strings{config_.manufacturer, config_.product,
                                           config_.serial.value_or("")};
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const std::vector<std::uint8_t> text = UsbString(strings[i]);
    if (at + text.size() > eeprom_.size() - 2) break;
    eeprom_[0x0E + 2 * i] = static_cast<std::uint8_t>(at | 0x80);
    eeprom_[0x0F + 2 * i] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), eeprom_.begin() + static_cast<std::ptrdiff_t>(at));
    at += text.size();
  }
  const std::array<std::uint8_t, 4> cbus = config_.cbus.value_or(
      ftx ? std::array<std::uint8_t, 4>{FtXCbusIoMode, FtXCbusIoMode, FtXCbusIoMode, FtXCbusIoMode}
          : std::array<std::uint8_t, 4>{Ft232rCbusIoMode, Ft232rCbusIoMode, Ft232rCbusIoMode,
                                        Ft232rCbusIoMode});
  if (ftx) {
    for (std::size_t i = 0; i < 4; ++i) eeprom_[0x1A + i] = cbus[i];
  } else {
    eeprom_[0x14] = static_cast<std::uint8_t>(cbus[0] | (cbus[1] << 4));
    eeprom_[0x15] = static_cast<std::uint8_t>(cbus[2] | (cbus[3] << 4));
    eeprom_[0x16] = Ft232rCbusSleep;
  }
  std::uint16_t sum = Checksum(eeprom_, ftx);
  if (config_.eeprom == EepromState::BadChecksum) sum = static_cast<std::uint16_t>(sum ^ 0x5A5A);
  PutWord(eeprom_, eeprom_.size() - 2, sum);
}

std::array<std::uint8_t, 4> EmulatedChip::CbusFunctions() const {
  const bool ftx = config_.kind == ChipKind::FtX;
  const bool valid = config_.eeprom == EepromState::Programmed;
  if (!valid) {
    // Without a valid EEPROM the chip takes its factory functions: LEDs and transmit enable.
    return ftx ? std::array<std::uint8_t, 4>{FtXCbusTxden, FtXCbusRxLed, FtXCbusTxLed, FtXCbusSleep}
               : std::array<std::uint8_t, 4>{Ft232rCbusTxLed, Ft232rCbusRxLed, Ft232rCbusTxden,
                                             Ft232rCbusPwren};
  }
  if (ftx) return {eeprom_[0x1A], eeprom_[0x1B], eeprom_[0x1C], eeprom_[0x1D]};
  return {static_cast<std::uint8_t>(eeprom_[0x14] & 0x0F),
          static_cast<std::uint8_t>(eeprom_[0x14] >> 4),
          static_cast<std::uint8_t>(eeprom_[0x15] & 0x0F),
          static_cast<std::uint8_t>(eeprom_[0x15] >> 4)};
}

std::uint8_t EmulatedChip::IoModePins() const {
  const std::uint8_t io = config_.kind == ChipKind::FtX ? FtXCbusIoMode : Ft232rCbusIoMode;
  std::uint8_t pins = 0;
  for (std::size_t k = 0; k < 4; ++k)
    if (cbusAtPowerOn_[k] == io) pins = static_cast<std::uint8_t>(pins | (1 << k));
  return pins;
}

void EmulatedChip::PowerOn() {
  Sync();
  line_.DropIncoming();
  line_.DropHostPending();
  baud_ = 9600;
  data_ = 0x0008;
  flow_ = 0;
  latency_ = 16;
  bitMode_ = 0;
  inStalled_ = outStalled_ = false;
  outputs_ = 0;
  levels_ = 0;
  cbusAtPowerOn_ = CbusFunctions();
  seenLevels_ = CbusLevels();
  ApplyLine();
  if (device_) {
    device_->PowerOn(Now());
    device_->SetControlLines(seenLevels_, Now());
  }
}

void EmulatedChip::PowerOff() {
  Sync();
  line_.DropIncoming();
  line_.DropHostPending();
  if (device_) device_->PowerOff(Now());
}

std::uint8_t EmulatedChip::CbusLevels() const {
  // A line in I/O mode that is an output has its level; every other line sits high (the
  // pull-up of an input, the idle level of an LED or transmit-enable function).
  return static_cast<std::uint8_t>(((levels_ & outputs_) | ~outputs_) & 0x0F);
}

void EmulatedChip::ApplyLine() {
  const int bits = data_ & 0xFF;
  const int parity = (data_ >> 8) & 0x07;
  const int stop = (data_ >> 11) & 0x03;
  const bool uart = bitMode_ == 0 || bitMode_ == kCbusBitBang;
  line_.SetDeviceHears(baud_ == kDeviceBaud && bits == 8 && parity == 0 && stop == 0 &&
                       flow_ == 0 && uart);
}

void EmulatedChip::ApplyCbus() {
  Sync();
  const std::uint8_t levels = CbusLevels();
  if (levels == seenLevels_) return;
  seenLevels_ = levels;
  if (device_) device_->SetControlLines(levels, Now());
}

std::array<std::uint8_t, 2> EmulatedChip::Status() {
  Sync();
  std::uint8_t line = 0;
  if (line_.HostPending() == 0) line = kLineThre | kLineTemt;
  return {kModemStatusFixed, line};
}

std::vector<std::uint8_t> EmulatedChip::StringDescriptor(int index) const {
  switch (index) {
    case 0:
      return {0x04, 0x03, 0x09, 0x04};  // US English
    case 1:
      return UsbString(config_.manufacturer);
    case 2:
      return UsbString(config_.product);
    case 3:
      if (config_.serial) return UsbString(*config_.serial);
      break;
    default:
      break;
  }
  return {};
}

TransferResult EmulatedChip::Control(const ControlSetup& setup, std::uint8_t* data) {
  if ((setup.requestType & 0x60) == kRequestTypeVendor) return Vendor(setup, data);
  return Standard(setup, data);
}

TransferResult EmulatedChip::Standard(const ControlSetup& setup, std::uint8_t* data) {
  constexpr std::uint8_t kGetStatus = 0x00, kGetDescriptor = 0x06, kGetConfiguration = 0x08;
  std::vector<std::uint8_t> answer;
  if (setup.request == kGetDescriptor && (setup.requestType & kRequestTypeIn)) {
    const int type = setup.value >> 8;
    const std::vector<std::uint8_t> all = Descriptors();
    if (type == 1) answer.assign(all.begin(), all.begin() + 18);
    if (type == 2) answer.assign(all.begin() + 18, all.end());
    if (type == 3) answer = StringDescriptor(setup.value & 0xFF);
    if (type == 3 && (setup.value & 0xFF) == 3) ++serialReads_;
    if (answer.empty()) return -EPIPE;
  } else if (setup.request == kGetConfiguration) {
    answer = {0x01};
  } else if (setup.request == kGetStatus) {
    constexpr std::uint8_t kRecipientEndpoint = 0x02;
    const bool endpoint = (setup.requestType & 0x1F) == kRecipientEndpoint;
    answer = {static_cast<std::uint8_t>(
                  endpoint && Stalled(static_cast<std::uint8_t>(setup.index)) ? 0x01 : 0x00),
              0x00};
  } else {
    return -EPIPE;
  }
  const std::size_t n = std::min<std::size_t>(answer.size(), setup.length);
  std::copy_n(answer.begin(), n, data);
  return static_cast<int>(n);
}

TransferResult EmulatedChip::Vendor(const ControlSetup& setup, std::uint8_t* data) {
  requests_.push_back({setup.request, setup.value, setup.index});
  std::vector<std::uint8_t> answer;
  switch (setup.request) {
    case VendorReset:
      Sync();
      // 0 resets the UART, 1 clears what the host sent and has not gone out, 2 what came in.
      if (setup.value == 0 || setup.value == 1) line_.DropHostPending();
      if (setup.value == 0 || setup.value == 2) line_.DropIncoming();
      break;
    case VendorModemCtrl:
    case VendorEventChar:
    case VendorErrorChar:
      break;
    case VendorFlowCtrl:
      flow_ = static_cast<std::uint16_t>(setup.index & 0xFF00);
      ApplyLine();
      break;
    case VendorBaudRate:
      Sync();
      baud_ = BaudFromDivisor(setup.value, setup.index);
      ApplyLine();
      break;
    case VendorData:
      Sync();
      data_ = setup.value;
      ApplyLine();
      break;
    case VendorPollModemStatus: {
      const auto status = Status();
      answer.assign(status.begin(), status.end());
      break;
    }
    case VendorSetLatency:
      if ((setup.value & 0xFF) == 0) return -EPIPE;
      latency_ = static_cast<std::uint8_t>(setup.value & 0xFF);
      break;
    case VendorGetLatency:
      answer = {latency_};
      break;
    case VendorSetBitmode: {
      Sync();
      const auto mask = static_cast<std::uint8_t>(setup.value & 0xFF);
      bitMode_ = static_cast<std::uint8_t>(setup.value >> 8);
      if (bitMode_ == kCbusBitBang) {
        // Only the lines the EEPROM puts in I/O mode follow the bit-bang.
        outputs_ = static_cast<std::uint8_t>((mask >> 4) & IoModePins());
        levels_ = static_cast<std::uint8_t>(mask & 0x0F);
      } else {
        outputs_ = 0;
      }
      ApplyLine();
      ApplyCbus();
      break;
    }
    case VendorReadPins: {
      const std::uint8_t pins = bitMode_ == kCbusBitBang
                                    ? static_cast<std::uint8_t>(0xF0 | CbusLevels())
                                    : kDataBusPins;
      answer = {pins};
      break;
    }
    case VendorReadEeprom: {
      const std::size_t words = eeprom_.size() / 2;
      // The FT232R's 128 bytes repeat over the 256 the request can address.
      const std::size_t word = setup.index % words;
      answer = {eeprom_[2 * word], eeprom_[2 * word + 1]};
      break;
    }
    default:
      return -EPIPE;
  }
  const std::size_t n = std::min<std::size_t>(answer.size(), setup.length);
  std::copy_n(answer.begin(), n, data);
  return static_cast<int>(n);
}

void EmulatedChip::Stall(std::uint8_t endpoint) {
  if (endpoint == EndpointIn) inStalled_ = true;
  if (endpoint == EndpointOut) outStalled_ = true;
}

bool EmulatedChip::Stalled(std::uint8_t endpoint) const {
  return (endpoint == EndpointIn && inStalled_) || (endpoint == EndpointOut && outStalled_);
}

void EmulatedChip::ClearHalt(std::uint8_t endpoint) {
  ++haltsCleared_;
  if (endpoint == EndpointIn) inStalled_ = false;
  if (endpoint == EndpointOut) outStalled_ = false;
}

TransferResult EmulatedChip::BulkOut(const std::uint8_t* data, int length) {
  if (outStalled_) return -EPIPE;
  Sync();
  line_.HostSend(data, static_cast<std::size_t>(length), Now());
  // The request completes once the chip's transmit buffer holds the rest.
  LineTime until = Now();
  while (line_.HostPending() > TransmitBuffer(config_.kind)) until = line_.Step();
  clock_.SleepUntil(LineToMsCeil(until));
  Sync();
  return length;
}

TransferResult EmulatedChip::BulkIn(std::uint8_t* buffer, int capacity) {
  if (inStalled_) return -EPIPE;
  ++inRequests_;
  Sync();
  // With nothing to send the chip answers when its latency timer runs out.
  if (line_.Received() == 0) {
    clock_.Sleep(latency_);
    Sync();
  }
  const auto status = Status();
  int written = 0;
  int dataLeft = packetData_;
  while (written + 2 <= capacity) {
    buffer[written] = status[0];
    buffer[written + 1] = status[1];
    const int room = std::min({PacketSize - 2, capacity - written - 2, dataLeft});
    const auto n = static_cast<int>(line_.TakeReceived(buffer + written + 2,
                                                       static_cast<std::size_t>(room)));
    written += 2 + n;
    dataLeft -= n;
    if (2 + n < PacketSize || dataLeft <= 0) break;  // a short packet ends the transfer
  }
  return written;
}

std::vector<std::uint8_t> EmulatedChip::SentToDevice() const {
  std::vector<std::uint8_t> bytes;
  for (const SimWireByte& b : line_.Log())
    if (b.direction == SimDirection::ToDevice) bytes.push_back(b.value);
  return bytes;
}

}  // namespace tq58::usbemu
