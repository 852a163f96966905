#pragma once
// File names travel through the program as UTF-8 text (arguments, settings, the recipe, the
// log), and become paths only where a file is opened. On Linux the two are the same bytes; on
// Windows a path is UTF-16 and the C++ library's own conversion of a narrow text goes through
// the C locale, which knows no umlauts (a user "Jürgen" under C:\Users), so every crossing
// between the two goes through these.

#include <filesystem>
#include <string>
#include <string_view>

namespace tq58 {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace tq58
