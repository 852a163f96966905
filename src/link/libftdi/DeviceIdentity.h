#pragma once
// How a listed FTDI device is named to the adapter layer: its type code, its PortId and its
// location. Pure functions, no library calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/libftdi/UsbBackend.h"

namespace tq58 {

// 32-bit FNV-1a.
std::uint32_t Fnv1a32(std::string_view bytes);

// The PortId for an identifying text: its hash, with 0 (no valid PortId) moved to 1.
std::uint32_t PortIdFromText(std::string_view text);

// Bus and port chain as Linux names it in sysfs, e.g. "1-2.4".
std::string UsbPathText(std::uint8_t bus, const std::vector<std::uint8_t>& ports);

// From the USB serial number, which travels with the adapter; without one (or without the
// permission to read it) from the bus/port path, which holds only while it stays in that port.
std::uint32_t PortIdFor(const UsbDeviceInfo& device);

// The device type code from bcdDevice: 5 FT232R, 9 FT-X; the other FTDI chips get the
// codes the adapter layer does not accept.
std::uint32_t DeviceTypeFor(std::uint16_t bcdDevice);

// Bus in the top byte, then the first three port numbers, one byte each.
std::uint32_t LocIdFor(std::uint8_t bus, const std::vector<std::uint8_t>& ports);

}  // namespace tq58
