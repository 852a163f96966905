#pragma once
// The device's setup block and the read-out reply, as laid out in the device's memory.
// Multi-byte values are unsigned and big-endian.

#include <cstdint>

namespace tq58 {

inline constexpr int SetupBlockSize = 32;
inline constexpr int ReadOutReplySize = 56;
inline constexpr int ReadOutChecksumIndex = 55;

// Cells of the setup block.
namespace cell {
inline constexpr int OutTyp = 0;  // bits 0-1 output type, bit 2 NO/NC
inline constexpr int MinTime = 1;
inline constexpr int On = 2;
inline constexpr int W1Min = 3;
inline constexpr int W1Hyst = 9;
inline constexpr int W3Hyst = 11;
inline constexpr int WTmin = 15;
inline constexpr int RefTime = 16;
inline constexpr int RefKorrTime = 17;
inline constexpr int RefKorrWindow = 18;
inline constexpr int RefStartMin = 19;  // 19-20
inline constexpr int Zyklen = 21;
inline constexpr int DAC_Min = 24;     // 24-25
inline constexpr int DAC_Max = 26;     // 26-27
inline constexpr int DACMinDiff = 28;  // 28-29
inline constexpr int IdHigh = 200;
inline constexpr int IdLow = 201;
inline constexpr int UpdateCounter = 255;
}  // namespace cell

inline constexpr std::uint8_t OutputNcBit = 0x04;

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

inline std::uint16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Sum of n bytes, modulo 256.
std::uint8_t ByteSum(const std::uint8_t* bytes, int n);
// Decodes the 56 bytes of a read-out reply (the setup block is left in place).
ReadOutReply DecodeReadOutReply(const std::uint8_t* bytes);
// Byte 55 equals the sum of bytes 0 to 54.
bool ReadOutChecksumOk(const std::uint8_t* bytes);
// 0 when no window bit is set; window 1 wins over 2, 2 over 3.
int WindowOf(std::uint8_t stateBits);

}  // namespace tq58
