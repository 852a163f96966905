#pragma once
// The device's 32-byte setup block as it lies in the device's memory: its cells and how a
// value spreads over them. Multi-byte values are unsigned and big-endian.

#include <cstdint>

namespace tq58 {

inline constexpr int SetupBlockSize = 32;

// Cells of the device's memory that the program names.
namespace cell {
inline constexpr int OutTyp = 0;  // bits 0-1 output type, bit 2 NO/NC
inline constexpr int MinTime = 1;
inline constexpr int On = 2;
inline constexpr int W1Min = 3;
inline constexpr int W1Max = 4;
inline constexpr int W2Min = 5;
inline constexpr int W2Max = 6;
inline constexpr int W3Min = 7;
inline constexpr int W3Max = 8;
inline constexpr int W1Hyst = 9;
inline constexpr int W2Hyst = 10;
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

inline std::uint16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// The comment of a setup nobody has described yet: the comment field's text as the window
// starts, and the legend tq58ctl save writes.
inline constexpr const char* DefaultSetupComment = "Standardwerte";

}  // namespace tq58
