#pragma once
// Intel HEX text for tests; the files go into a TempDir.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"

namespace tq58::test {

// One record ":LLAAAATT<data>CC" with its checksum, without a line end.
inline std::string HexRecord(std::uint8_t type, std::uint16_t address,
                             const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(0u - sum));
  std::string text = ":";
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

inline std::string DataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  return HexRecord(0x00, address, data);
}
inline std::string UpperAddressRecord(std::uint16_t upper) {
  return HexRecord(
      0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper & 0xFF)});
}
inline const std::string EndRecord = ":00000001FF";

// `count` bytes counting up from `first`.
inline std::vector<std::uint8_t> Counting(std::size_t count, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

}  // namespace tq58::test
