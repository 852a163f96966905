#pragma once
// The read-out reply as the device sends it; the setup block it begins with is in
// setup/SetupBlock.h. Multi-byte values are unsigned and big-endian.

#include <cstdint>

#include "link/Protocol.h"
#include "setup/SetupBlock.h"

namespace tq58 {

// StateBits of the read-out reply.
inline constexpr std::uint8_t StateOutput = 0x01;
inline constexpr std::uint8_t StateSensorError = 0x08;
inline constexpr std::uint8_t StateWindow1 = 0x20;
inline constexpr std::uint8_t StateWindow2 = 0x40;
inline constexpr std::uint8_t StateWindow3 = 0x80;

struct ReadOutReply {
  std::uint16_t ADC = 0;
  std::uint16_t ADC_RefStart = 0;
  std::uint16_t DAC = 0;
  std::uint16_t Gaps[6] = {};  // W1Min, W1Max, W2Min, W2Max, W3Min, W3Max
  std::uint8_t StateBits = 0;
  std::uint8_t FwVersion = 0;
  std::uint16_t DeviceId = 0;
  std::uint8_t MgrVersion = 0;
  std::uint8_t Checksum = 0;
};

// Sum of n bytes, modulo 256.
std::uint8_t ByteSum(const std::uint8_t* bytes, int n);
// Decodes the 56 bytes of a read-out reply (the setup block is left in place).
ReadOutReply DecodeReadOutReply(const std::uint8_t* bytes);
// Byte 55 equals the sum of bytes 0 to 54.
bool ReadOutChecksumOk(const std::uint8_t* bytes);
// 0 when no window bit is set; window 1 wins over 2, 2 over 3.
int WindowOf(std::uint8_t stateBits);

}  // namespace tq58
