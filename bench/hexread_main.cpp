// tq58_hexread IN OUT [END]: an Intel HEX file read by the firmware reader into one region
// from address 0 to END (default 32 MiB), the bytes from the lowest to the highest address
// written out as they are, the way objcopy -I ihex -O binary does. The benchmark runs it as a
// whole process beside objcopy.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tq58/HexReader.h"

namespace {
constexpr std::uint32_t DefaultRegionEnd = 0x01FFFFFF;
}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: tq58_hexread IN.hex OUT.bin [END]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "tq58_hexread: cannot open " << argv[1] << "\n";
    return 2;
  }
  tq58::MemoryRegion region;
  const auto end =
      argc == 4 ? static_cast<std::uint32_t>(std::stoul(argv[3], nullptr, 0)) : DefaultRegionEnd;
  if (tq58::CreateRegion(0, end, 0xFFFFFFFF, 0x00, region) != 0) return 1;
  std::vector<std::string> errors;
  if (tq58::hex2bin(in, 1, &region, &errors) != 0) {
    std::cerr << "tq58_hexread: " << errors.front() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  if (region.lowest <= region.highest)
    out.write(reinterpret_cast<const char*>(region.buffer.data() + region.lowest),
              static_cast<std::streamsize>(region.highest - region.lowest + 1));
  return out ? 0 : 1;
}
