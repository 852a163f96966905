#pragma once
// The Intel HEX reader: a firmware file into byte images of fixed address ranges.
//
// It reads a narrow subset of the format: data (00), end of file (01) and extended linear
// address (04) records are used, the start addresses (03, 05) passed over, extended segment
// addresses (02) and every type above 05 refused. Data that does not fit wholly into one of the
// given regions is dropped without complaint. The first fault ends the reading with one English
// text. Lines are read as the C library's fgets reads them into a buffer of 200 characters: a
// longer line is cut after 199 characters and its rest comes back as a line of its own; a CR LF
// pair counts as one line end, as in a text stream on the platform the files come from.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tq58 {

// The reader's line buffer: at most one character less than this per line, its end included.
inline constexpr int HexLineBufferSize = 200;

// One address range of a firmware image and its bytes. The region owns its buffer; regions are
// not copied. `lowest` starts at `end` and `highest` at `start`, so that a region nothing was
// written into has lowest > highest (unless it is one byte long).
struct MemoryRegion {
  MemoryRegion() = default;
  MemoryRegion(const MemoryRegion&) = delete;
  MemoryRegion& operator=(const MemoryRegion&) = delete;
  MemoryRegion(MemoryRegion&&) = default;
  MemoryRegion& operator=(MemoryRegion&&) = default;

  std::uint32_t start = 0;    // first address, inclusive
  std::uint32_t end = 0;      // last address, inclusive
  std::uint32_t lowest = 0;   // lowest address written by the reader
  std::uint32_t highest = 0;  // highest address written by the reader
  // AND mask applied to a record's full address before it is matched and placed.
  std::uint32_t mask = 0;
  // Element k holds the byte of address start + k; empty when the region holds no buffer.
  std::vector<std::uint8_t> buffer;
};

// Sets up the region over start..end with every byte `fill`. 0, or -1 when the buffer cannot
// be allocated (end below start included): the region then holds no buffer.
int CreateRegion(std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint8_t fill,
                 MemoryRegion& region);
// Releases the buffer and zeroes every field; harmless on a region without a buffer. 0.
int DestroyRegion(MemoryRegion& region);

// Reads the stream into the regions, tried in array order. 0 for a completed reading, -1 for
// one ended by a fault, whose text is appended to `errors` when given. The data of the records
// before a fault stays in the regions. The stream is not closed.
int hex2bin(std::istream& stream, int regionCount, MemoryRegion* regions,
            std::vector<std::string>* errors);

}  // namespace tq58
