#include "tq58/Format.h"

#include <fmt/printf.h>

#include <climits>
#include <optional>

namespace tq58 {

namespace {

// Bounds a catalogue text's widths and precisions, so that none can ask for megabytes.
constexpr int MaxField = 999;

enum class Kind { Signed, Unsigned, Char, Floating, Text };

// One conversion as parsed, without its '%'.
struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1;
  int precision = -1;
  std::string_view length;  // "", "l" or "ll"
  char conv = 0;
  Kind kind = Kind::Signed;
};

std::optional<Kind> KindOf(char conv) {
  switch (conv) {
    case 'd':
    case 'i':
      return Kind::Signed;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return Kind::Unsigned;
    case 'c':
      return Kind::Char;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      return Kind::Floating;
    case 's':
      return Kind::Text;
    default:
      return std::nullopt;  // %a, %p, %n, '*', '$' and everything unknown
  }
}

// Digits at i, at most MaxField; false when the number is larger.
bool ReadNumber(std::string_view f, std::size_t& i, int& value) {
  value = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
    value = value * 10 + (f[i] - '0');
    if (value > MaxField) return false;
  }
  return true;
}

// Reads the conversion that starts after a '%' at i. Returns the index after it, or nothing
// when it is not one of the accepted ones.
std::optional<std::size_t> Parse(std::string_view f, std::size_t i, Conversion& c) {
  for (; i < f.size(); ++i) {
    const char ch = f[i];
    if (ch == '-')
      c.left = true;
    else if (ch == '+')
      c.plus = true;
    else if (ch == ' ')
      c.space = true;
    else if (ch == '#')
      c.alt = true;
    else if (ch == '0')
      c.zero = true;
    else
      break;
  }
  if (i < f.size() && f[i] >= '1' && f[i] <= '9' && !ReadNumber(f, i, c.width)) return std::nullopt;
  if (i < f.size() && f[i] == '.') {
    ++i;
    if (!ReadNumber(f, i, c.precision)) return std::nullopt;  // "%.f" is precision 0
  }
  const std::string_view rest = f.substr(i);
  if (rest.substr(0, 2) == "ll")
    c.length = "ll";
  else if (rest.substr(0, 1) == "l")
    c.length = "l";
  i += c.length.size();
  if (i >= f.size()) return std::nullopt;
  c.conv = f[i++];
  const std::optional<Kind> kind = KindOf(c.conv);
  if (!kind) return std::nullopt;
  c.kind = *kind;
  const bool integer = c.kind == Kind::Signed || c.kind == Kind::Unsigned;
  if (!c.length.empty() && !integer) return std::nullopt;  // %lc and %ls take wide characters
  if (c.alt && (c.conv == 'g' || c.conv == 'G')) return std::nullopt;
  return i;
}

// The conversion as fmt reads it. The sign flags are left out where printf ignores them:
// fmt would put a '+' before an unsigned or hexadecimal number.
std::string FmtSpec(const Conversion& c) {
  const bool signs = c.kind == Kind::Signed || c.kind == Kind::Floating;
  std::string pattern = "%";
  if (c.left) pattern += '-';
  if (signs && c.plus) pattern += '+';
  if (signs && c.space && !c.plus) pattern += ' ';
  if (c.alt) pattern += '#';
  if (c.zero) pattern += '0';
  if (c.width >= 0) pattern += std::to_string(c.width);
  if (c.precision >= 0) pattern += "." + std::to_string(c.precision);
  pattern += c.length;
  pattern += c.conv;
  return pattern;
}

// printf writes no digits for a zero with a precision of 0; fmt writes "0". What is left is
// the sign a flag asks for, or the octal prefix, in the field's width.
std::string ZeroWithoutDigits(const Conversion& c) {
  std::string body;
  if (c.kind == Kind::Signed && c.plus)
    body = "+";
  else if (c.kind == Kind::Signed && c.space)
    body = " ";
  else if (c.conv == 'o' && c.alt)
    body = "0";
  const auto width = static_cast<std::size_t>(c.width < 0 ? 0 : c.width);
  if (body.size() >= width) return body;
  const std::string fill(width - body.size(), ' ');
  return c.left ? body + fill : fill + body;
}

// One conversion with its argument; nothing when the argument is of another kind.
std::optional<std::string> Convert(const Conversion& c, const FormatArg& arg) {
  const std::string pattern = FmtSpec(c);
  switch (c.kind) {
    case Kind::Signed:
    case Kind::Unsigned:
    case Kind::Char: {
      const long long* v = std::get_if<long long>(&arg);
      if (!v) return std::nullopt;
      if (c.kind != Kind::Char && c.precision == 0 && *v == 0) return ZeroWithoutDigits(c);
      // Without a length printf reads an int: -1 as %u or %X is 4294967295 or FFFFFFFF.
      if (c.length.empty() && *v >= INT_MIN && *v <= INT_MAX)
        return fmt::sprintf(pattern, static_cast<int>(*v));
      return fmt::sprintf(pattern, *v);
    }
    case Kind::Floating: {
      const double* v = std::get_if<double>(&arg);
      if (!v) return std::nullopt;
      return fmt::sprintf(pattern, *v);
    }
    case Kind::Text: {
      const std::string* v = std::get_if<std::string>(&arg);
      if (!v) return std::nullopt;
      return fmt::sprintf(pattern, *v);
    }
  }
  return std::nullopt;
}

std::optional<std::string> Fill(std::string_view f, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    const std::size_t percent = f.find('%', i);
    out.append(f.substr(i, percent == std::string_view::npos ? f.size() - i : percent - i));
    if (percent == std::string_view::npos) break;
    if (percent + 1 < f.size() && f[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    Conversion c;
    const std::optional<std::size_t> end = Parse(f, percent + 1, c);
    if (!end || next >= args.size()) return std::nullopt;
    const std::optional<std::string> piece = Convert(c, args[next++]);
    if (!piece) return std::nullopt;
    out += *piece;
    i = *end;
  }
  return out;
}

}  // namespace

std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
  try {
    if (std::optional<std::string> filled = Fill(format, args)) return *std::move(filled);
  } catch (const fmt::format_error&) {
    // fmt refused a conversion that passed the checks above: shown as it stands, too.
  }
  return std::string(format);
}

}  // namespace tq58
