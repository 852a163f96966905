#pragma once
// One frame exchange with the device in its configuration mode: a 3-byte frame
// [parameter, command, checksum] out, its 3-byte echo back, then the frame's reply.

#include <array>
#include <cstdint>
#include <string>

#include "app/App.h"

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

// Opens the adapter of portId when handleRef is 0, and colours the port combo box by the
// outcome; an open adapter is left alone.
void EnsureAdapterOpen(App& app, FtHandle& handleRef, std::uint32_t portId, int baudRate);

// Writes the frame and reads its echo into ReplyBuffer bytes 0 to 2; neither is judged.
void SendFrame(App& app, const CommandFrame& frame);
// Reads count reply bytes into buffer; the count received, or -1 on an adapter error or
// when no adapter is open.
int ReadReply(App& app, std::uint8_t* buffer, int count);

// The untranslated trace line of one received byte: "#%d -> 0x%02X (%d)".
std::string ByteTraceLine(int index, std::uint8_t value);
// "Adr:%d -> 0x%02X (%d)".
std::string CellTraceLine(int address, std::uint8_t value);

// Writes a cell, reads it back; the value when the device confirms it, else -1.
int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value);

}  // namespace tq58
