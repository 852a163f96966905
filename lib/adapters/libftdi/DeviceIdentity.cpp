#include "adapters/libftdi/DeviceIdentity.h"

#include <array>
#include <utility>

namespace tq58 {

std::string UsbPathText(std::uint8_t bus, const std::vector<std::uint8_t>& ports) {
  std::string text = std::to_string(bus);
  char separator = '-';
  for (const std::uint8_t port : ports) {
    text += separator;
    text += std::to_string(port);
    separator = '.';
  }
  return text;
}

std::uint32_t PortIdFor(const UsbDeviceInfo& device) {
  if (device.serial && !device.serial->empty()) return PortIdFromText(*device.serial);
  return PortIdFromText("usb:" + UsbPathText(device.bus, device.ports));
}

std::uint32_t DeviceTypeFor(std::uint16_t bcdDevice) {
  // bcdDevice of each FTDI chip generation and its type code.
  static constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 8> kTypes{{
      {0x0200, 1},  // FT232AM
      {0x0400, 0},  // FT232BM
      {0x0500, 4},  // FT2232C/D
      {0x0600, DeviceTypeFt232R},
      {0x0700, 6},  // FT2232H
      {0x0800, 7},  // FT4232H
      {0x0900, 8},  // FT232H
      {0x1000, DeviceTypeFtX},  // the FT-X series
  }};
  for (const auto& [bcd, type] : kTypes)
    if (bcd == bcdDevice) return type;
  return 3;  // unknown
}

}  // namespace tq58
