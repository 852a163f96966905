#pragma once
// How an adapter's PortId is made from a text that names it (its serial number, or where it is
// plugged in), the same way in every backend, so that one adapter has one PortId on every
// platform. Pure functions.

#include <cstdint>
#include <string_view>

namespace tq58 {

// 32-bit FNV-1a.
std::uint32_t Fnv1a32(std::string_view bytes);

// The PortId for an identifying text: its hash, with 0 (no valid PortId) moved to 1.
std::uint32_t PortIdFromText(std::string_view text);

}  // namespace tq58
