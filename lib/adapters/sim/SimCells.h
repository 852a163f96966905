#pragma once
// The device's parameter memory: 256 one-byte cells that keep their values over restarts,
// like the EEPROM they stand for. Cells 0 to 31 hold the setup, 200 and 201 the ID (high
// byte first), 255 the update counter. Every other cell reads 0xFF, as erased EEPROM does.

#include <array>
#include <cstdint>

namespace tq58 {

// Cell addresses, named after the setup fields they hold. 16-bit fields are big-endian and
// named by their first cell.
namespace simcell {
inline constexpr int OutTyp = 0;          // bits 0-1 output type, bit 2 normally closed (NC)
inline constexpr int MinTime = 1;         // shortest time the output stays active, 5 ms steps
inline constexpr int On = 2;              // transmitter pulse-width step
inline constexpr int W1Min = 3;           // window k (0..2): lower bound W1Min + 2k, upper + 1
inline constexpr int W1Hyst = 9;          // window k: W1Hyst + k
inline constexpr int WTmin = 15;          // time until a window counts as reached, 5 ms steps
inline constexpr int RefTime = 16;        // wait after switch-on for the reference, 51.2 ms steps
inline constexpr int RefKorrTime = 17;    // reference tracking interval, seconds (0: off)
inline constexpr int RefKorrWindow = 18;  // largest difference the tracking follows
inline constexpr int RefStartMin = 19;    // 16-bit: least measurement at switch-on
inline constexpr int Zyklen = 21;         // averaging setting 0..6
inline constexpr int DAC_Min = 24;        // 16-bit: measurement that gives DAC 0
inline constexpr int DAC_Max = 26;        // 16-bit: measurement that gives DAC 1023
inline constexpr int DACMinDiff = 28;     // 16-bit: least span between the two
inline constexpr int IdHigh = 200;
inline constexpr int IdLow = 201;
inline constexpr int UpdateCounter = 255;

inline constexpr int Count = 256;
inline constexpr int SetupSize = 32;

constexpr int WMin(int window) {
  return W1Min + 2 * window;
}
constexpr int WMax(int window) {
  return W1Min + 2 * window + 1;
}
constexpr int WHyst(int window) {
  return W1Hyst + window;
}
}  // namespace simcell

// The setup a device leaves the factory with.
std::array<std::uint8_t, simcell::SetupSize> SimFactorySetup();

class SimCells {
 public:
  SimCells(std::uint16_t id, std::uint8_t updateCounter);

  std::uint8_t Get(int address) const { return cells_.at(Index(address)); }
  void Set(int address, std::uint8_t value) { cells_.at(Index(address)) = value; }
  // Big-endian 16-bit value of cells address and address + 1.
  int Get16(int address) const { return Get(address) * 256 + Get(address + 1); }
  std::uint16_t Id() const { return static_cast<std::uint16_t>(Get16(simcell::IdHigh)); }

 private:
  static std::size_t Index(int address) { return static_cast<std::size_t>(address); }
  std::array<std::uint8_t, simcell::Count> cells_;
};

}  // namespace tq58
