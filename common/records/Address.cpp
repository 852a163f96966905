#include "records/Address.h"

#include <cctype>

namespace tq58 {

namespace {

constexpr std::string_view Mask = "***";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URI's part with its %XX escapes decoded, as libpq reads a query parameter's name.
std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A URI: the password after the user in its authority, and any password=... in its query
// (its name percent-encoded or not).
std::string MaskUri(std::string_view uri) {
  const std::size_t scheme = uri.find("://");
  std::string out(uri.substr(0, scheme + 3));
  std::string_view rest = uri.substr(scheme + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authorityEnd);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    const std::size_t colon = user.find(':');
    if (colon != std::string_view::npos) {
      out += user.substr(0, colon + 1);
      out += Mask;
    } else {
      out += user;
    }
    out += authority.substr(at);
  } else {
    out += authority;
  }
  if (authorityEnd == std::string_view::npos) return out;
  rest = rest.substr(authorityEnd);
  const std::size_t query = rest.find('?');
  out += rest.substr(0, query);
  if (query == std::string_view::npos) return out;
  out += '?';
  std::string_view params = rest.substr(query + 1);
  bool first = true;
  while (true) {
    const std::size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    if (!first) out += '&';
    first = false;
    const std::size_t eq = param.find('=');
    if (eq != std::string_view::npos && Decoded(param.substr(0, eq)) == "password") {
      out += param.substr(0, eq + 1);
      out += Mask;
    } else {
      out += param;
    }
    if (amp == std::string_view::npos) break;
    params = params.substr(amp + 1);
  }
  return out;
}

// keyword = value pairs, a value plain or in single quotes with backslash escapes.
std::string MaskPairs(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // Spaces between pairs.
    while (i < n && IsSpace(text[i])) out += text[i++];
    if (i >= n) break;
    const std::size_t keyStart = i;
    while (i < n && text[i] != '=' && !IsSpace(text[i])) ++i;
    const std::string_view key = text.substr(keyStart, i - keyStart);
    out += key;
    while (i < n && IsSpace(text[i])) out += text[i++];
    if (i >= n || text[i] != '=') continue;  // not a pair: libpq refuses it; shown as it is
    out += text[i++];
    while (i < n && IsSpace(text[i])) out += text[i++];
    // The value up to the next space outside quotes: what libpq reads as the value, and
    // whatever sticks to it (which libpq refuses, and which is masked with it).
    const std::size_t valueStart = i;
    while (i < n && !IsSpace(text[i])) {
      if (text[i] == '\'') {
        ++i;
        while (i < n && text[i] != '\'') {
          if (text[i] == '\\' && i + 1 < n) ++i;
          ++i;
        }
        if (i < n) ++i;  // the closing quote
        continue;
      }
      if (text[i] == '\\' && i + 1 < n) ++i;
      ++i;
    }
    if (key == "password")
      out += Mask;
    else
      out += text.substr(valueStart, i - valueStart);
  }
  return out;
}

}  // namespace

bool IsDatabaseAddress(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

std::string MaskedAddress(std::string_view address) {
  return IsDatabaseAddress(address) ? MaskUri(address) : MaskPairs(address);
}

}  // namespace tq58
