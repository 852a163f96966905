// A firmware file is outside input: any bytes read into the regions must end with 0 or -1,
// one error text exactly for -1, and the written bounds inside each region. Two regions: the
// application area as the update sets it up, and a small one whose mask drops the upper
// address bits, so that extended linear addresses land somewhere too.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tq58/HexReader.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  tq58::MemoryRegion regions[2];
  tq58::CreateRegion(0, 14847, 0xFFFFFFFF, 0xFF, regions[0]);
  tq58::CreateRegion(0x8000, 0x80FF, 0x0000FFFF, 0x00, regions[1]);
  std::vector<std::string> errors;
  const int result = tq58::hex2bin(stream, 2, regions, &errors);
  Check(result == 0 || result == -1);
  Check(errors.size() == (result == -1 ? 1u : 0u));
  for (const tq58::MemoryRegion& r : regions) {
    Check(r.lowest >= r.start && r.lowest <= r.end);
    Check(r.highest >= r.start && r.highest <= r.end);
    Check(r.buffer.size() == r.end - r.start + 1u);
  }
  return 0;
}
