#include "storage/IniText.h"

#include <algorithm>
#include <cstdint>
#include <map>

// Only the char interface, which converts nothing: the text is UTF-8 before SimpleIni sees
// it. The ICU converter is the one the Debian package builds with (its generic converter
// needs ConvertUTF.c, which the package does not ship); it would serve the wide interface.
// On Windows, SimpleIni's own choice there: the system's converter, with names compared by
// the generic comparison as with ICU (its MBCS comparison would fold bytes of UTF-8).
#ifdef _WIN32
#define SI_CONVERT_WIN32
#define SI_NO_MBCS
#else
#define SI_CONVERT_ICU
#endif
#include <SimpleIni.h>

namespace tq58 {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";

// Windows-1252 from 0x80 to 0x9F; the five bytes the code page leaves free keep their C1
// code points, as Windows itself converts them. Every other byte is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point that begins at i in UTF-8, i moved past it; nullopt when the text ends in
// the middle of one. The text is taken as valid: no check of the continuation bytes.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (utf8.size() - i < length) return std::nullopt;
  char32_t code = length == 1   ? lead
                  : length == 2 ? lead & 0x1F
                  : length == 3 ? lead & 0x0F
                                : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k)
    code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
  i += length;
  return code;
}

// A control character that no text file holds.
bool IsNotText(char32_t c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A;
}

// In UTF-8 every control character is its own byte.
bool HoldsOnlyText(std::string_view utf8) {
  return std::none_of(utf8.begin(), utf8.end(),
                      [](char c) { return IsNotText(static_cast<unsigned char>(c)); });
}

// UTF-16 (after its byte order mark) as UTF-8; nullopt for an odd length or half a pair.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u < 0xD800 || u > 0xDBFF) {
      AppendUtf8(out, u);
      continue;
    }
    if (bytes.size() - i < 4) return std::nullopt;
    const char32_t low = unit(i + 2);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10 | (low - 0xDC00)));
    i += 2;
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  out.reserve(utf8.size() * 2);
  const auto put = [&](char32_t u) {
    const auto high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> code = NextCodePoint(utf8, i);
    if (!code) break;
    if (*code < 0x10000) {
      put(*code);
    } else {
      put(0xD800 + ((*code - 0x10000) >> 10));
      put(0xDC00 + ((*code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    const unsigned char c = byte(i);
    std::size_t length = 0;
    char32_t least = 0, code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, least = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, least = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, least = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are the same without regard to ASCII case, as SimpleIni compares them.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::string Lower(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

std::size_t SkipBlanks(std::string_view s, std::size_t from) {
  while (from < s.size() && IsBlank(s[from])) ++from;
  return from;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A line of the text, a view into it.
struct Line {
  std::string_view content;
  std::string_view ending;  // "\r\n", "\n", "\r", or empty for a last line without one
};

// Lines end at "\r\n", "\n" or a lone "\r", as SimpleIni ends them.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(at), {}});
      break;
    }
    const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(at, end - at), text.substr(end, endLength)});
    at = end + endLength;
  }
  return lines;
}

bool IsBlankLine(const Line& line) {
  return SkipBlanks(line.content, 0) == line.content.size();
}

// Where the reading finds sections and keys. Each line is what SimpleIni makes of it: blank,
// a comment (';' or '#' first), a section header ('[' first, the name up to the first ']'),
// or "key = value" (no key before '=', or no '=': ignored). A '[' with nothing after it takes
// its name from the next line that is not blank. A header without ']' ends the section
// before it without beginning one that could be named.
struct Scan {
  static constexpr std::size_t NoSection = static_cast<std::size_t>(-1);
  struct Section {
    std::string_view name;
    std::size_t headerEnd;  // the header's last line
    std::size_t lastKey;    // the last key line before the next header, or headerEnd
  };
  struct KeyLine {
    std::size_t line;
    std::size_t section;  // in sections, or NoSection
    std::string_view key;
    std::size_t valueAt;  // where the value begins in the line, after '=' and blanks
  };
  std::vector<Section> sections;  // valid headers, in file order
  std::vector<KeyLine> keys;
  // The text ends in a '[' whose name never came: a header added at the end would be taken
  // for that name.
  bool openHeaderAtEnd = false;
};

Scan ScanLines(const std::vector<Line>& lines) {
  Scan scan;
  std::size_t section = Scan::NoSection;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view c = lines[i].content;
    const std::size_t p = SkipBlanks(c, 0);
    if (p == c.size() || c[p] == ';' || c[p] == '#') {
      ++i;
      continue;
    }
    if (c[p] == '[') {
      std::size_t headerEnd = i;
      std::string_view nameLine = c;
      std::size_t nameAt = SkipBlanks(c, p + 1);
      if (nameAt == c.size()) {
        std::size_t j = i + 1;
        while (j < lines.size() && IsBlankLine(lines[j])) ++j;
        if (j == lines.size()) {
          scan.openHeaderAtEnd = true;
          break;
        }
        headerEnd = j;
        nameLine = lines[j].content;
        nameAt = SkipBlanks(nameLine, 0);
      }
      const std::size_t close = nameLine.find(']', nameAt);
      section = Scan::NoSection;
      if (close != std::string_view::npos) {
        section = scan.sections.size();
        scan.sections.push_back(
            {TrimRight(nameLine.substr(nameAt, close - nameAt)), headerEnd, headerEnd});
      }
      i = headerEnd + 1;
      continue;
    }
    const std::size_t eq = c.find('=', p);
    if (eq != std::string_view::npos && eq != p) {
      scan.keys.push_back({i, section, TrimRight(c.substr(p, eq - p)), SkipBlanks(c, eq + 1)});
      if (section != Scan::NoSection) scan.sections[section].lastKey = i;
    }
    ++i;
  }
  return scan;
}

// A value as one line that reads back as it is: line breaks become blanks, and a value that
// the reading would change (blanks at either end dropped, enclosing quotes taken off) is put
// in quotes.
std::string ValueText(std::string_view value) {
  const std::string v = OneLineText(value);
  const bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
  if (!v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || quoted)) return '"' + v + '"';
  return v;
}

}  // namespace

std::string ToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : c);
  }
  return out;
}

std::string OneLineText(std::string_view value) {
  std::string v = ToUtf8(value);
  std::replace_if(
      v.begin(), v.end(),
      [](char c) { return c == '\r' || c == '\n' || IsNotText(static_cast<unsigned char>(c)); },
      ' ');
  return v;
}

std::optional<IniText> DecodeIniBytes(std::string_view bytes) {
  IniText file;
  const std::string_view mark = bytes.substr(0, 2);
  if (mark == Utf16LeMark || mark == Utf16BeMark) {
    const bool bigEndian = mark == Utf16BeMark;
    std::optional<std::string> text = Utf16ToUtf8(bytes.substr(2), bigEndian);
    if (!text) return std::nullopt;
    // A mark repeated after the first is no part of the text either (SimpleIni would skip it,
    // and the writer would not find the section where the reading does).
    std::string_view rest = *text;
    while (rest.substr(0, ByteOrderMark.size()) == ByteOrderMark)
      rest.remove_prefix(ByteOrderMark.size());
    file.text = std::string(rest);
    file.byteOrderMark = true;
    file.encoding = bigEndian ? IniEncoding::Utf16BE : IniEncoding::Utf16LE;
  } else {
    std::string_view rest = bytes;
    while (rest.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
      rest.remove_prefix(ByteOrderMark.size());
      file.byteOrderMark = true;
    }
    // Also behind a UTF-8 mark, as the files kept so far have it.
    if (!IsValidUtf8(rest)) file.encoding = IniEncoding::Windows1252;
    file.text = ToUtf8(rest);
  }
  if (!HoldsOnlyText(file.text)) return std::nullopt;
  return file;
}

std::optional<std::string> ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> next = NextCodePoint(utf8, i);
    if (!next) return std::nullopt;
    const char32_t code = *next;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      out += static_cast<char>(code);
      continue;
    }
    const auto high = std::find(std::begin(Cp1252High), std::end(Cp1252High), code);
    if (high == std::end(Cp1252High)) return std::nullopt;
    out += static_cast<char>(0x80 + (high - std::begin(Cp1252High)));
  }
  return out;
}

IniBytes EncodeIni(const IniText& file) {
  if (file.encoding == IniEncoding::Utf16LE || file.encoding == IniEncoding::Utf16BE) {
    const bool bigEndian = file.encoding == IniEncoding::Utf16BE;
    return {std::string(bigEndian ? Utf16BeMark : Utf16LeMark) +
                Utf8ToUtf16(ToUtf8(file.text), bigEndian),
            false};
  }
  const std::string mark = file.byteOrderMark ? std::string(ByteOrderMark) : std::string();
  if (file.encoding == IniEncoding::Windows1252) {
    // Kept only when the bytes read back as this very text: bytes of the code page that
    // happen to be valid UTF-8 would be read as UTF-8 next time.
    const std::optional<std::string> bytes = ToWindows1252(file.text);
    if (bytes) {
      const std::optional<IniText> again = DecodeIniBytes(mark + *bytes);
      if (again && again->text == file.text) return {mark + *bytes, false};
    }
    return {mark + file.text, true};
  }
  return {mark + file.text, false};
}

std::string EncodeIniText(const IniText& file) {
  return EncodeIni(file).bytes;
}

struct IniReader::Data {
  CSimpleIniA ini{true, true, false};  // UTF-8, a key may be there more than once, one-line values
};

IniReader::IniReader(const IniText& file) : data_(std::make_unique<Data>()) {
  data_->ini.SetQuotes(true);
  // Out of memory is the only failure left with a text that needs no conversion; what was
  // read until then is what there is.
  (void)data_->ini.LoadData(file.text);
}

IniReader::~IniReader() = default;

bool IniReader::HasSection(const std::string& section) const {
  return data_->ini.GetSectionSize(section.c_str()) >= 0;
}

std::optional<std::string> IniReader::Read(const std::string& section,
                                           const std::string& key) const {
  CSimpleIniA::TNamesDepend values;
  if (!data_->ini.GetAllValues(section.c_str(), key.c_str(), values) || values.empty())
    return std::nullopt;
  const auto first =
      std::min_element(values.begin(), values.end(), CSimpleIniA::Entry::LoadOrder());
  return std::string(first->pItem);
}

void WriteIniKeys(IniText& file, const std::string& section, const IniValues& values) {
  const std::vector<Line> lines = SplitLines(file.text);
  const Scan scan = ScanLines(lines);
  std::string_view newline = "\r\n";
  for (const Line& line : lines) {
    if (!line.ending.empty()) {
      newline = line.ending;
      break;
    }
  }

  // The first line of each key of the section, by its name in lower case.
  std::map<std::string, const Scan::KeyLine*> firstLines;
  for (const Scan::KeyLine& k : scan.keys)
    if (k.section != Scan::NoSection && SameName(scan.sections[k.section].name, section))
      firstLines.emplace(Lower(k.key), &k);

  std::map<std::size_t, std::string> changed;  // line: its new content
  std::vector<std::string> added;              // lines, without their endings
  for (const auto& [key, value] : values) {
    const auto found = firstLines.find(Lower(key));
    if (found == firstLines.end()) {
      added.push_back(key + "=" + ValueText(value));
    } else {
      const Scan::KeyLine& k = *found->second;
      changed[k.line] = std::string(lines[k.line].content.substr(0, k.valueAt)) + ValueText(value);
    }
  }

  std::size_t addAt = lines.size();  // the added lines go before this line
  if (!added.empty()) {
    const auto home =
        std::find_if(scan.sections.begin(), scan.sections.end(),
                     [&](const Scan::Section& s) { return SameName(s.name, section); });
    if (home != scan.sections.end()) {
      addAt = home->lastKey + 1;
    } else {
      std::vector<std::string> header;
      // A lone '[' at the end takes what follows, up to ']', for its name.
      if (scan.openHeaderAtEnd) header.push_back("]");
      header.push_back("[" + section + "]");
      added.insert(added.begin(), header.begin(), header.end());
    }
  }

  std::string text;
  text.reserve(file.text.size() + 64 * added.size());
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    if (i == addAt && !added.empty()) {
      // The line before ends where it may not have ended yet.
      if (i > 0 && lines[i - 1].ending.empty()) text += newline;
      for (const std::string& line : added) text.append(line).append(newline);
    }
    if (i == lines.size()) break;
    const auto change = changed.find(i);
    text += change == changed.end() ? lines[i].content : std::string_view(change->second);
    text += lines[i].ending;
  }
  file.text = std::move(text);
}

}  // namespace tq58
