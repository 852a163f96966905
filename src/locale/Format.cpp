#include "locale/Format.h"

#include <cstdio>

namespace tq58 {

namespace {

struct Conversion {
  bool left = false, zero = false, plus = false, space = false;
  int width = 0;
  int precision = -1;
  char conv = 0;
};

std::string Pad(std::string body, const Conversion& s, bool numeric) {
  const auto width = static_cast<std::size_t>(s.width);
  if (body.size() >= width) return body;
  const std::size_t fill = width - body.size();
  if (s.left) return body + std::string(fill, ' ');
  if (s.zero && numeric) {
    const std::size_t signLen = (!body.empty() && (body[0] == '-' || body[0] == '+')) ? 1 : 0;
    return body.substr(0, signLen) + std::string(fill, '0') + body.substr(signLen);
  }
  return std::string(fill, ' ') + body;
}

std::string Integer(long long v, const Conversion& s) {
  std::string body;
  if (s.conv == 'x' || s.conv == 'X') {
    const char* digits = s.conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    auto u = static_cast<unsigned long long>(v);
    if (v < 0) u &= 0xFFFFFFFFull;  // as a 32-bit unsigned, like the C library with an int
    do {
      body.insert(body.begin(), digits[u % 16]);
      u /= 16;
    } while (u);
  } else {
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                 : static_cast<unsigned long long>(v);
    if (s.conv == 'u' && v < 0) u = static_cast<unsigned long long>(v) & 0xFFFFFFFFull;
    body = std::to_string(u);
    if (v < 0 && s.conv != 'u') body = "-" + body;
    else if (s.plus) body = "+" + body;
    else if (s.space) body = " " + body;
  }
  if (s.precision >= 0 && static_cast<int>(body.size()) < s.precision)
    body = std::string(static_cast<std::size_t>(s.precision) - body.size(), '0') + body;
  return Pad(body, s, s.precision < 0);
}

std::string Floating(double v, const Conversion& s) {
  char buf[64];
  const int precision = s.precision < 0 ? 6 : (s.precision > 20 ? 20 : s.precision);
  std::snprintf(buf, sizeof buf, "%.*f", precision, v);
  std::string body = buf;
  if (v >= 0 && s.plus) body = "+" + body;
  return Pad(body, s, true);
}

// Reads one conversion starting after '%'; returns the index after it.
std::size_t ParseConversion(std::string_view f, std::size_t i, Conversion& s) {
  for (; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '-') s.left = true;
    else if (c == '0') s.zero = true;
    else if (c == '+') s.plus = true;
    else if (c == ' ') s.space = true;
    else break;
  }
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
    if (s.width < 1000) s.width = s.width * 10 + (f[i] - '0');
  if (i < f.size() && f[i] == '.') {
    s.precision = 0;
    for (++i; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
      if (s.precision < 1000) s.precision = s.precision * 10 + (f[i] - '0');
  }
  while (i < f.size() && (f[i] == 'l' || f[i] == 'h')) ++i;
  if (i < f.size()) s.conv = f[i++];
  return i;
}

}  // namespace

std::string Format(std::string_view f, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    Conversion s;
    i = ParseConversion(f, i + 1, s);
    if (s.conv == '%') {
      out += '%';
      continue;
    }
    const FormatArg* arg = next < args.size() ? &args[next++] : nullptr;
    switch (s.conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X':
        if (arg && std::holds_alternative<long long>(*arg))
          out += Integer(std::get<long long>(*arg), s);
        break;
      case 'f':
        if (arg && std::holds_alternative<double>(*arg)) out += Floating(std::get<double>(*arg), s);
        break;
      case 's':
        if (arg && std::holds_alternative<std::string>(*arg))
          out += Pad(std::get<std::string>(*arg), s, false);
        break;
      default:
        break;  // unknown conversion: dropped
    }
  }
  return out;
}

}  // namespace tq58
