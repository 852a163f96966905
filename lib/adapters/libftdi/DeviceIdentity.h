#pragma once
// How a listed FTDI device is named to the adapter port: its type code and its PortId. Pure
// functions, no library calls.

#include <cstdint>
#include <string>
#include <vector>

#include "tq58/PortId.h"
#include "adapters/libftdi/UsbBackend.h"

namespace tq58 {

// The type codes of the two chips the device can be behind.
inline constexpr std::uint32_t DeviceTypeFt232R = 5;
inline constexpr std::uint32_t DeviceTypeFtX = 9;

// Bus and port chain as Linux names it in sysfs, e.g. "1-2.4".
std::string UsbPathText(std::uint8_t bus, const std::vector<std::uint8_t>& ports);

// From the USB serial number, which travels with the adapter; without one (or without the
// permission to read it) from the bus/port path, which holds only while it stays in that port.
std::uint32_t PortIdFor(const UsbDeviceInfo& device);

// The device type code from bcdDevice: DeviceTypeFt232R, DeviceTypeFtX; the other FTDI chips
// get codes of their own, which the adapter port passes over.
std::uint32_t DeviceTypeFor(std::uint16_t bcdDevice);

// Whether the device can be behind a chip of that type: FT232R or FT-X.
inline bool TakenDeviceType(std::uint32_t type) {
  return type == DeviceTypeFt232R || type == DeviceTypeFtX;
}

}  // namespace tq58
