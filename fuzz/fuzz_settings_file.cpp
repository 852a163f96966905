// Settings files come from anywhere: any bytes must load, and saving into them must give a
// file that loads back exactly what was saved, whatever the lines around our keys are.
// The input is the file; the values saved are first the ones it loaded, then values made
// from the input itself (any bytes as the hardware ID and the comment).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "storage/IniText.h"
#include "storage/SettingsFile.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Same(const tq58::SettingsFile& a, const tq58::SettingsFile& b) {
  return a.hwid == b.hwid && a.version == b.version && a.cells == b.cells && a.legend == b.legend;
}

// A value as one line: what a save makes of it.
std::string OneLine(std::string_view bytes) {
  std::string text = tq58::ToUtf8(bytes);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return text;
}

void SaveAndLoadBack(std::string_view existing, const tq58::SettingsFile& values) {
  const std::string saved = tq58::SettingsFileBytes(existing, values);
  Require(Same(tq58::ParseSettingsFile(saved), values));
  // A second save into the saved file changes nothing.
  Require(tq58::SettingsFileBytes(saved, values) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tq58::SettingsFile loaded = tq58::ParseSettingsFile(bytes);
  loaded.version = 132;
  SaveAndLoadBack(bytes, loaded);

  tq58::SettingsFile made;
  made.version = static_cast<std::uint8_t>(size);
  for (std::size_t n = 0; n < made.cells.size(); ++n)
    made.cells[n] = n < size ? data[n] : static_cast<std::uint8_t>(n);
  made.hwid = OneLine(bytes.substr(0, size / 3));
  made.legend = OneLine(bytes.substr(size / 3));
  SaveAndLoadBack(bytes, made);
  return 0;
}
