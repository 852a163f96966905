#pragma once
// Writes GNU MO files for tests: the header entry and the pairs given, in either byte order,
// laid out as msgfmt lays them out (header, the two descriptor tables, an empty hash table,
// then the strings, each closed by a zero byte). Damage is done to the result afterwards; the
// offsets of the fields are given below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tq58::test {

struct MoFile {
  static constexpr std::size_t MagicAt = 0, RevisionAt = 4, CountAt = 8, OriginalsAt = 12,
                               TranslationsAt = 16, HashSizeAt = 20, HashOffsetAt = 24;
  static constexpr std::size_t HeaderSize = 28;

  std::string bytes;
  bool bigEndian = false;

  void Put(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t shift = 8 * (bigEndian ? 3 - i : i);
      bytes[at + i] = static_cast<char>((v >> shift) & 0xFF);
    }
  }
  // The descriptor of string n of the originals (or translations): its length, then its offset.
  std::size_t OriginalAt(std::size_t n) const { return HeaderSize + 8 * n; }
  std::size_t TranslationAt(std::size_t n, std::size_t count) const {
    return HeaderSize + 8 * count + 8 * n;
  }
};

// The entries in the order given; a header entry naming the character set comes first.
inline MoFile WriteMo(const std::vector<std::pair<std::string, std::string>>& entries,
                      bool bigEndian = false,
                      const std::string& header = "Content-Type: text/plain; charset=UTF-8\n") {
  std::vector<std::pair<std::string, std::string>> all = {{"", header}};
  all.insert(all.end(), entries.begin(), entries.end());
  const std::size_t count = all.size();
  MoFile mo;
  mo.bigEndian = bigEndian;
  const std::size_t tables = MoFile::HeaderSize + 16 * count;
  mo.bytes.assign(tables, '\0');
  mo.Put(MoFile::MagicAt, 0x950412DE);
  mo.Put(MoFile::RevisionAt, 0);
  mo.Put(MoFile::CountAt, static_cast<std::uint32_t>(count));
  mo.Put(MoFile::OriginalsAt, MoFile::HeaderSize);
  mo.Put(MoFile::TranslationsAt, static_cast<std::uint32_t>(MoFile::HeaderSize + 8 * count));
  mo.Put(MoFile::HashSizeAt, 0);
  mo.Put(MoFile::HashOffsetAt, static_cast<std::uint32_t>(tables));
  const auto append = [&mo](std::size_t descriptor, const std::string& text) {
    mo.Put(descriptor, static_cast<std::uint32_t>(text.size()));
    mo.Put(descriptor + 4, static_cast<std::uint32_t>(mo.bytes.size()));
    mo.bytes += text;
    mo.bytes += '\0';
  };
  for (std::size_t n = 0; n < count; ++n) append(mo.OriginalAt(n), all[n].first);
  for (std::size_t n = 0; n < count; ++n) append(mo.TranslationAt(n, count), all[n].second);
  return mo;
}

}  // namespace tq58::test
