// Settings files come from anywhere: any bytes either load or are refused (not text, no
// section "settings"), and saving into any of them must give a file that loads back exactly
// what was saved, whatever the lines around our keys are; bytes that are text keep their
// encoding (UTF-16 stays UTF-16). The input is the file; the values saved are first the ones
// it loaded, then values made from the input itself (any bytes as the hardware ID and the
// comment).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

void SaveAndLoadBack(std::string_view existing, const tq58::SettingsFile& values) {
  const std::string saved = tq58::SettingsFileBytes(existing, values);
  const std::optional<tq58::SettingsFile> loaded = tq58::ParseSettingsFile(saved);
  Require(loaded && Same(*loaded, values));
  // A second save into the saved file changes nothing.
  Require(tq58::SettingsFileBytes(saved, values) == saved);
  // Text keeps its encoding.
  const std::optional<tq58::IniText> before = tq58::DecodeIniBytes(existing);
  const std::optional<tq58::IniText> after = tq58::DecodeIniBytes(saved);
  Require(after.has_value());
  if (before && (before->encoding == tq58::IniEncoding::Utf16LE ||
                 before->encoding == tq58::IniEncoding::Utf16BE))
    Require(after->encoding == before->encoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tq58::SettingsFileFault fault{};
  std::optional<tq58::SettingsFile> loaded = tq58::ParseSettingsFile(bytes, &fault);
  // Refused only for a reason: bytes that are not text, or text without the section.
  Require(loaded.has_value() || fault != tq58::SettingsFileFault::Unreadable);
  Require(loaded.has_value() ||
          (fault == tq58::SettingsFileFault::NotText) == !tq58::DecodeIniBytes(bytes).has_value());
  if (loaded) {
    loaded->version = 132;
    SaveAndLoadBack(bytes, *loaded);
  }

  tq58::SettingsFile made;
  made.version = static_cast<std::uint8_t>(size);
  for (std::size_t n = 0; n < made.cells.size(); ++n)
    made.cells[n] = n < size ? data[n] : static_cast<std::uint8_t>(n);
  made.hwid = tq58::OneLineText(bytes.substr(0, size / 3));
  made.legend = tq58::OneLineText(bytes.substr(size / 3));
  SaveAndLoadBack(bytes, made);
  return 0;
}
