#include "adapters/sim/SimCells.h"

namespace tq58 {

std::array<std::uint8_t, simcell::SetupSize> SimFactorySetup() {
  return {
      0x01,              // PNP output, normally open
      20,                // MinTime 100 ms
      20,                // pulse-width step 20: a free sensor measures about 520
      40,   60,          // window 1: 40..60 % of the reference
      60,   80,          // window 2: 60..80 %
      80,   95,          // window 3: 80..95 %
      10,   10,   10,    // hysteresis for calibrating windows 1..3
      0x10, 0x27, 0x00,  // factory trim, carried by the host unchanged
      4,                 // WTmin 20 ms
      10,                // RefTime 512 ms
      10,                // RefKorrTime 10 s
      8,                 // RefKorrWindow 8 counts
      0x01, 0x90,        // RefStartMin 400
      2,                 // averaging "64ms [4]"
      0x01, 0x2C,        // factory trim
      0x00, 0x64,        // DAC_Min 100
      0x03, 0x20,        // DAC_Max 800
      0x00, 0x64,        // DACMinDiff 100
      0x5A, 0xA5,        // factory trim
  };
}

SimCells::SimCells(std::uint16_t id, std::uint8_t updateCounter) {
  cells_.fill(0xFF);
  const auto setup = SimFactorySetup();
  for (std::size_t i = 0; i < setup.size(); ++i) cells_[i] = setup[i];
  Set(simcell::IdHigh, static_cast<std::uint8_t>(id >> 8));
  Set(simcell::IdLow, static_cast<std::uint8_t>(id & 0xFF));
  Set(simcell::UpdateCounter, updateCounter);
}

}  // namespace tq58
