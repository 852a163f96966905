#include "locale/MoCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tq58 {

namespace {

constexpr std::uint32_t MoMagic = 0x950412DE;
constexpr std::size_t HeaderSize = 28;
constexpr std::size_t DescriptorSize = 8;  // length, offset

// Reads the file's 32-bit words in the byte order its magic shows.
class Words {
 public:
  Words(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  // The caller has checked that at + 4 lies within the file.
  std::uint32_t At(std::size_t at) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[at + (bigEndian_ ? i : 3 - i)]);
      v = (v << 8) | byte;
    }
    return v;
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

// Whether a table of count entries of entrySize bytes at offset lies within the file. In 64
// bits, so that no count or offset can wrap around.
bool TableFits(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize,
               std::size_t fileSize) {
  return offset <= fileSize && count * entrySize <= fileSize - offset;
}

// The string of one descriptor, up to its first zero byte (a plural entry keeps its other
// forms after one); nothing when it does not lie within the file or lacks its closing zero.
std::optional<std::string_view> StringAt(std::string_view bytes, const Words& words,
                                         std::size_t descriptor) {
  const std::uint64_t length = words.At(descriptor);
  const std::uint64_t offset = words.At(descriptor + 4);
  if (offset > bytes.size() || length >= bytes.size() - offset) return std::nullopt;
  const auto start = static_cast<std::size_t>(offset);
  const auto size = static_cast<std::size_t>(length);
  if (bytes[start + size] != '\0') return std::nullopt;
  const std::string_view whole = bytes.substr(start, size);
  return whole.substr(0, std::min(whole.find('\0'), whole.size()));
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The program's texts are UTF-8; a catalogue in another character set would show them garbled.
// A header that names no character set is taken as UTF-8.
bool CharsetAcceptable(std::string_view header) {
  const std::string lower = Lower(header);
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return true;
  const std::size_t begin = at + 8;
  const std::size_t end = lower.find_first_of(" \t\r\n;", begin);
  const std::string charset = lower.substr(begin, end == std::string::npos ? end : end - begin);
  return charset == "utf-8" || charset == "utf8" || charset == "ascii" || charset == "us-ascii";
}

}  // namespace

std::optional<MoCatalogue> MoCatalogue::Read(std::string_view bytes) {
  if (bytes.size() < HeaderSize) return std::nullopt;
  const Words little(bytes, false);
  const Words big(bytes, true);
  const bool isLittle = little.At(0) == MoMagic;
  if (!isLittle && big.At(0) != MoMagic) return std::nullopt;
  const Words& words = isLittle ? little : big;

  // Revision 1 adds strings for other systems' format macros after the usual tables; the
  // usual tables read the same.
  if ((words.At(4) >> 16) > 1) return std::nullopt;
  const std::uint32_t count = words.At(8);
  const std::uint32_t originals = words.At(12);
  const std::uint32_t translations = words.At(16);
  const std::uint32_t hashSize = words.At(20);
  const std::uint32_t hashOffset = words.At(24);
  if (!TableFits(originals, count, DescriptorSize, bytes.size()) ||
      !TableFits(translations, count, DescriptorSize, bytes.size()) ||
      !TableFits(hashOffset, hashSize, 4, bytes.size()))
    return std::nullopt;

  MoCatalogue catalogue;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t n = std::size_t{i} * DescriptorSize;
    const std::optional<std::string_view> msgid = StringAt(bytes, words, originals + n);
    const std::optional<std::string_view> msgstr = StringAt(bytes, words, translations + n);
    if (!msgid || !msgstr) return std::nullopt;
    if (msgid->empty()) {
      if (!CharsetAcceptable(*msgstr)) return std::nullopt;
      continue;
    }
    // An empty translation is one not yet written: the text stays as it is rather than
    // vanishing. Of two entries with one identifier, the first stands.
    if (!msgstr->empty()) catalogue.entries_.emplace(std::string(*msgid), std::string(*msgstr));
  }
  return catalogue;
}

const std::string* MoCatalogue::Find(std::string_view msgid) const {
  const auto it = entries_.find(msgid);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace tq58
