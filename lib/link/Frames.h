#pragma once
// The 3-byte command frames [parameter, command, checksum] of the device's configuration
// mode. Commands 0x00 to 0xFD write the cell of that address, 0xFE reads a cell, 0xFF runs a
// device function; the device echoes every frame.

#include <array>
#include <cstdint>

namespace tq58 {

using CommandFrame = std::array<std::uint8_t, 3>;

inline constexpr std::uint8_t CmdCellRead = 0xFE;
inline constexpr std::uint8_t CmdFunction = 0xFF;

inline constexpr std::uint8_t FnConnect = 0xF0;
inline constexpr std::uint8_t FnVersion = 0x02;
inline constexpr std::uint8_t FnReadOut = 0xDD;
inline constexpr std::uint8_t FnUpdateMode = 0x58;

constexpr CommandFrame MakeFrame(std::uint8_t parameter, std::uint8_t command) {
  return {parameter, command, static_cast<std::uint8_t>((parameter + command) & 0xFF)};
}
constexpr CommandFrame FunctionFrame(std::uint8_t code) { return MakeFrame(code, CmdFunction); }
constexpr CommandFrame CellReadFrame(std::uint8_t address) { return MakeFrame(address, CmdCellRead); }
constexpr CommandFrame CellWriteFrame(std::uint8_t address, std::uint8_t value) {
  return MakeFrame(value, address);
}

}  // namespace tq58
