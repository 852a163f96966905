#pragma once
// The text of an INI file, read and changed as the settings files need it.
//
// Bytes become one UTF-8 text. A file that begins with the byte order mark of UTF-16 (little
// or big endian, as Windows editors save "Unicode") is read as UTF-16. Otherwise leading UTF-8
// byte order marks are no part of the text, and a file that is not valid UTF-8 (with a mark
// or without) was written by the tool on Windows, in the Windows code page, and is read as
// Windows-1252. Bytes that are not text are no INI file: a NUL or another control character
// than tab, line feed, vertical tab, form feed, carriage return and the old end-of-file mark
// (0x1A), UTF-16 of an odd length or with half a surrogate pair.
// A file goes back in the encoding it was read in, so that the Windows tool sharing it still
// reads its other lines: UTF-16 as it was, Windows-1252 when every character fits and the
// bytes read back the same, UTF-8 otherwise; new files are UTF-8.
//
// Reading goes through SimpleIni, which reads an INI file as the platform's INI class does:
// section and key names matched without regard to ASCII case, blanks around names and values
// dropped, comment lines (';' or '#') skipped, a value in double quotes taken without them.
// When a key is there more than once, the first one counts.
//
// Writing changes single keys in place and leaves every other line as it is, byte for byte
// in a UTF-8 file. SimpleIni would write the file anew (its own spacing, lines it does not
// understand dropped), so the writer works on the lines itself, and finds sections and keys
// exactly where SimpleIni's reading finds them, so that a value written is the value read.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq58 {

enum class IniEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

struct IniText {
  std::string text;  // UTF-8
  bool byteOrderMark = false;
  IniEncoding encoding = IniEncoding::Utf8;  // what the file's bytes were
};

// A file's bytes as text; nullopt when they are not text.
std::optional<IniText> DecodeIniBytes(std::string_view bytes);

struct IniBytes {
  std::string bytes;
  // The file was Windows-1252, but its text no longer fits: it was written as UTF-8.
  bool codePageLost = false;
};
// The text as the file's bytes, in the file's encoding where it can be kept.
IniBytes EncodeIni(const IniText& file);
std::string EncodeIniText(const IniText& file);
// Valid UTF-8 as it is, anything else read as Windows-1252.
std::string ToUtf8(std::string_view bytes);
// What a value becomes as one line of a file: UTF-8 (as ToUtf8), each line break and each
// control character that is not text (tab stays) a blank.
std::string OneLineText(std::string_view value);
// Valid UTF-8 in Windows-1252; nothing when a character has no byte there.
std::optional<std::string> ToWindows1252(std::string_view utf8);

class IniReader {
 public:
  explicit IniReader(const IniText& file);
  ~IniReader();
  IniReader(const IniReader&) = delete;
  IniReader& operator=(const IniReader&) = delete;

  // Whether the file has a section of that name (with keys or without).
  bool HasSection(const std::string& section) const;
  // The value of the first key of that name in the section; nullopt when there is none.
  std::optional<std::string> Read(const std::string& section, const std::string& key) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

using IniValues = std::vector<std::pair<std::string, std::string>>;

// Sets each key of the section to its value: the key's first line gets the new value, a key
// that is missing is added after the section's last key, a missing section is added at the
// end. A value is one line: its line breaks become blanks.
void WriteIniKeys(IniText& file, const std::string& section, const IniValues& values);

}  // namespace tq58
