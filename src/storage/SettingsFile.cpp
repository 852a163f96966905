#include "storage/SettingsFile.h"

#include <algorithm>
#include <filesystem>

#include "storage/Files.h"
#include "version/ProgramVersion.h"
#include "locale/Format.h"
#include "locale/Gettext.h"
#include "locale/StrToInt.h"
#include "locale/Utf8Path.h"
#include "storage/AtomicFile.h"
#include "storage/IniText.h"

namespace tq58 {

namespace {

constexpr const char* Section = "settings";

static_assert(ProgramVersion >= 0 && ProgramVersion <= 255,
              "a settings file keeps the program version in 8 bits");

std::uint8_t LowByte(const std::optional<std::string>& text) {
  const std::int32_t n = text ? StrToInt(*text).value_or(0) : 0;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFF);
}

}  // namespace

SettingsFile ParseSettingsFile(std::string_view bytes) {
  const IniReader ini(DecodeIniBytes(bytes));
  SettingsFile file;
  file.hwid = ini.Read(Section, "HWID").value_or("");
  file.version = LowByte(ini.Read(Section, "Version"));
  for (std::size_t n = 0; n < file.cells.size(); ++n)
    file.cells[n] = LowByte(ini.Read(Section, std::to_string(n)));
  file.legend = ini.Read(Section, "Legend").value_or("");
  return file;
}

std::optional<SettingsFile> ReadSettingsFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return ParseSettingsFile(*bytes);
}

std::string SettingsFileBytes(std::string_view existing, const SettingsFile& values,
                              bool* codePageLost) {
  IniValues keys;
  keys.emplace_back("HWID", values.hwid);
  keys.emplace_back("Version", std::to_string(values.version));
  for (std::size_t n = 0; n < values.cells.size(); ++n)
    keys.emplace_back(std::to_string(n), std::to_string(values.cells[n]));
  keys.emplace_back("Legend", values.legend);
  IniText file = DecodeIniBytes(existing);
  WriteIniKeys(file, Section, keys);
  IniBytes bytes = EncodeIni(file);
  if (codePageLost) *codePageLost = bytes.codePageLost;
  return std::move(bytes.bytes);
}

std::string FileVersionLine(const Catalogue& catalogue, std::uint8_t version) {
  const auto digit = [](int d) { return static_cast<char>('0' + d); };
  return catalogue.Lookup("Datei: V") + digit(version / 100) + "." + digit(version / 10 % 10) +
         digit(version % 10);
}

Outcome SaveSettings(const SettingsFile& values, const std::string& path, bool& codePageLost) {
  // The lines of an existing file that are not ours stay; a file whose lines cannot be read
  // is not replaced by one without them.
  std::string existing;
  std::error_code ec;
  if (std::filesystem::exists(PathFromUtf8(path), ec)) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return Outcome::FailedQuietly("cannot read " + path + " to keep its other lines");
    existing = *bytes;
  }
  std::string error;
  codePageLost = false;
  if (!ReplaceFile(path, SettingsFileBytes(existing, values, &codePageLost), error))
    return Outcome::FailedQuietly(error);
  return Outcome::Ok();
}

std::string CodePageLostLine(const Catalogue& catalogue, const std::string& path) {
  return Format(catalogue.Lookup("Die Datei %s wurde als UTF-8 gespeichert: nicht jedes Zeichen "
                                 "passt in Windows-1252."),
                {path});
}

}  // namespace tq58
