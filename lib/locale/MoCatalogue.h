#pragma once
// A GNU MO file read into its message pairs. The file is outside input (a user may put one
// beside the program): the magic is accepted in both byte orders, and every count, offset and
// length is checked against the file's size before anything is read through it. A file that
// fails any check is refused as a whole, so a catalogue is never used half.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tq58 {

class MoCatalogue {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;

  // Nothing when the bytes are not a well-formed MO file, or when its header names a character
  // set other than UTF-8.
  static std::optional<MoCatalogue> Read(std::string_view bytes);

  // The translation of msgid, or nullptr. The header entry (the empty identifier) is not a
  // translation and is not kept.
  const std::string* Find(std::string_view msgid) const;
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
};

}  // namespace tq58
