/*
 * Hashes a text with FNV-1a into a port ID that is never 0.
 */
#include "tq58/PortId.h"

namespace tq58 {

std::uint32_t Fnv1a32(std::string_view bytes) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const char c : bytes) {
    // The cast prevents sign extension of bytes above 0x7F.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x01000193u;
  }
  return hash;
}

std::uint32_t PortIdFromText(std::string_view text) {
  const std::uint32_t hash = Fnv1a32(text);
  return hash == 0 ? 1 : hash;
}

}  // namespace tq58
