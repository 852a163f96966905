#pragma once
// The bootloader's wire protocol as the firmware programming speaks it (the simulated device
// keeps its own account of it, so that a mistake here is not hidden by one shared). The host sends the handshake byte; the bootloader echoes it and answers with its
// acknowledgement byte. Blocks travel as frames [block lo, block hi, 64 data bytes, checksum],
// the checksum being the low 8 bits of the plain sum of the 66 bytes before it.

#include <cstdint>

namespace tq58 {

inline constexpr std::uint8_t BootloaderHandshake = 0xC9;
inline constexpr std::uint8_t BootloaderAck = 0x06;
inline constexpr int BootloaderBlockSize = 64;
inline constexpr int BootloaderFrameSize = 67;

}  // namespace tq58
