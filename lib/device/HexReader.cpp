#include "tq58/HexReader.h"

#include <array>
#include <cstring>
#include <istream>
#include <new>

namespace tq58 {

namespace {

constexpr int MaxLineCharacters = HexLineBufferSize - 1;
// ':' and the byte count, address, type and checksum pairs.
constexpr int RecordFrameCharacters = 11;

enum RecordType : std::uint8_t {
  DataRecord = 0x00,
  EndOfFileRecord = 0x01,
  ExtendedSegmentAddress = 0x02,
  StartSegmentAddress = 0x03,
  ExtendedLinearAddress = 0x04,
  StartLinearAddress = 0x05,
};

// The value of each hex digit, -1 for every other character.
constexpr std::array<std::int8_t, 256> HexDigits = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int c = '0'; c <= '9'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    t[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::int8_t>(c - 'A' + 10);
  }
  return t;
}();

int DigitAt(const char* line, int length, int pos) {
  if (pos >= length) return -1;
  return HexDigits[static_cast<unsigned char>(line[pos])];
}

// A pair read as a hexadecimal number: the value of its leading hex digits, 0 when it has
// none. A damaged pair is not reported here; the checksum finds it.
std::uint8_t PairValue(int high, int low) {
  if (high < 0) return 0;
  if (low < 0) return static_cast<std::uint8_t>(high);
  return static_cast<std::uint8_t>(high << 4 | low);
}
std::uint8_t PairAt(const char* line, int length, int pos) {
  return PairValue(DigitAt(line, length, pos), DigitAt(line, length, pos + 1));
}
// The same for a pair that lies wholly inside the line.
std::uint8_t PairWithin(const char* line, int pos) {
  const int high = HexDigits[static_cast<unsigned char>(line[pos])];
  const int low = HexDigits[static_cast<unsigned char>(line[pos + 1])];
  if ((high | low) >= 0) return static_cast<std::uint8_t>(high << 4 | low);
  return PairValue(high, low);
}

// Lines as fgets reads them from a text stream into the reader's buffer: up to and including
// the line end, or the first 199 characters of a longer line, whose rest comes back as the
// next line. A CR LF pair is one line end. Running into the end of the stream sets its
// end-of-file indicator; a line cut at the buffer's end has not looked past its last character.
//
// istream::getline scans the stream's buffer a block at a time, which is what makes a large
// file quick to read; it differs from fgets in three places, mended below: it drops the line
// end (put back as '\n'), it takes the line end of a line of exactly 199 characters along with
// it (kept for the next line), and it sees the end of the stream right after such a line.
class LineReader {
 public:
  explicit LineReader(std::istream& stream) : stream_(stream) {}

  bool AtEnd() const { return !pendingLineEnd_ && stream_.eof(); }

  // The number of characters read into line, 0 when nothing could be read.
  int Read(char* line) {
    if (pendingLineEnd_) {
      pendingLineEnd_ = false;
      line[0] = '\n';
      return 1;
    }
    stream_.getline(line, HexLineBufferSize);
    const auto got = static_cast<int>(stream_.gcount());
    const std::ios::iostate state = stream_.rdstate();
    if ((state & std::ios::failbit) != 0 && (state & std::ios::eofbit) == 0 &&
        got == MaxLineCharacters) {
      // Cut at the buffer's end; the rest is the next line.
      stream_.clear(state & ~std::ios::failbit);
      if (line[MaxLineCharacters - 1] == '\r' && stream_.rdbuf()->sgetc() == '\n') {
        stream_.rdbuf()->sbumpc();
        line[MaxLineCharacters - 1] = '\n';
      }
      return MaxLineCharacters;
    }
    if ((state & std::ios::eofbit) != 0) {
      if ((state & std::ios::failbit) != 0 || got == 0) return 0;
      // fgets would have stopped at the buffer's end without looking further.
      if (got == MaxLineCharacters) stream_.clear(state & ~std::ios::eofbit);
      return got;
    }
    if ((state & std::ios::failbit) != 0) return 0;
    // The line end was taken: `got` counts it.
    int stored = got - 1;
    if (stored > 0 && line[stored - 1] == '\r') {
      line[stored - 1] = '\n';
      return stored;
    }
    if (stored == MaxLineCharacters) {
      pendingLineEnd_ = true;
      return stored;
    }
    line[stored++] = '\n';
    return stored;
  }

 private:
  std::istream& stream_;
  bool pendingLineEnd_ = false;
};

void Place(std::uint32_t address, const std::uint8_t* data, std::uint32_t count, int regionCount,
           MemoryRegion* regions) {
  for (int r = 0; r < regionCount; ++r) {
    MemoryRegion& region = regions[r];
    const std::uint32_t a = address & region.mask;
    if (a < region.start || a > region.end) continue;
    // The last address in unsigned 32-bit arithmetic, as the range test has always taken
    // it; the wider test keeps a record that would wrap around the top out of the buffer.
    const std::uint32_t last = a + count - 1u;
    if (last > region.end ||
        static_cast<std::uint64_t>(a) + count > static_cast<std::uint64_t>(region.end) + 1u)
      return;
    // A region without its buffer (or one set up by hand with a shorter one) stores nothing.
    if (static_cast<std::uint64_t>(a - region.start) + count > region.buffer.size()) return;
    if (count > 0) std::memcpy(region.buffer.data() + (a - region.start), data, count);
    if (a < region.lowest) region.lowest = a;
    if (last > region.highest) region.highest = last;
    return;
  }
}

int Fault(std::vector<std::string>* errors, std::string text) {
  if (errors != nullptr) errors->push_back(std::move(text));
  return -1;
}

}  // namespace

int CreateRegion(std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint8_t fill,
                 MemoryRegion& region) {
  region.start = start;
  region.end = end;
  region.mask = mask;
  region.lowest = end;
  region.highest = start;
  region.buffer.clear();
  region.buffer.shrink_to_fit();
  if (end < start) return -1;
  try {
    region.buffer.assign(static_cast<std::size_t>(end - start) + 1u, fill);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  return 0;
}

int DestroyRegion(MemoryRegion& region) {
  std::vector<std::uint8_t>().swap(region.buffer);
  region.start = region.end = region.lowest = region.highest = region.mask = 0;
  return 0;
}

int hex2bin(std::istream& stream, int regionCount, MemoryRegion* regions,
            std::vector<std::string>* errors) {
  LineReader reader(stream);
  std::uint32_t upper = 0;
  bool ended = false;
  char line[HexLineBufferSize];
  std::uint8_t record[(0xFF + 5)];

  for (;;) {
    if (ended || reader.AtEnd()) return 0;
    const int length = reader.Read(line);
    if (length == 0 || line[0] != ':') return Fault(errors, "hex2bin error: bad record format");
    if (length < RecordFrameCharacters)
      return Fault(errors, "hex2bin error: record length too short");
    const int count = PairWithin(line, 1);
    if (length < 2 * count + RecordFrameCharacters)
      return Fault(errors, "hex2bin error: record length too short");

    // Bytes 0 .. count + 4: count, address high and low, type, data, checksum; the length
    // test keeps every pair inside the line.
    unsigned sum = 0;
    for (int i = 0; i < count + 4; ++i) {
      record[i] = PairWithin(line, 1 + 2 * i);
      sum += record[i];
    }
    const std::uint8_t checksum = PairWithin(line, 1 + 2 * (count + 4));
    if (static_cast<std::uint8_t>(0u - sum) != checksum)
      return Fault(errors, "hex2bin error: crc checksum error");

    const std::uint8_t type = record[3];
    switch (type) {
      case DataRecord: {
        const std::uint32_t address = (upper << 16) + (std::uint32_t{record[1]} << 8 | record[2]);
        Place(address, record + 4, static_cast<std::uint32_t>(count), regionCount, regions);
        break;
      }
      case EndOfFileRecord:
        ended = true;
        break;
      case ExtendedSegmentAddress:
        return Fault(errors, "hex2bin error: extended segment address record not supported");
      case StartSegmentAddress:
      case StartLinearAddress:
        break;
      case ExtendedLinearAddress:
        // The byte count is not tested: the two pairs after the type are taken whatever it
        // says (a shorter record lends its checksum, and what follows it, to them).
        upper = std::uint32_t{PairAt(line, length, 9)} << 8 | PairAt(line, length, 11);
        break;
      default:
        return Fault(errors, "hex2bin error: unknown record type " + std::to_string(type));
    }
  }
}

}  // namespace tq58
