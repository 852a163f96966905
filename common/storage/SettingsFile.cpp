/*
 * Turns settings files into values and back, with one section holding the hardware ID, version,
 * numbered cells and legend. Reading goes from bytes to decoded text to key lookups, and is
 * lenient about single keys but strict about the text and the section. Saving first checks the
 * target, then merges the values into the bytes already there, so foreign lines survive, and hands
 * the result over for replacement. Faults come back as catalogue texts, phrased to follow a file
 * name or stand as a reason.
 */
#include "storage/SettingsFile.h"

#include <algorithm>
#include <filesystem>

#include "storage/Files.h"
#include "version/ProgramVersion.h"
#include "tq58/Format.h"
#include "tq58/Gettext.h"
#include "tq58/StrToInt.h"
#include "tq58/Utf8Path.h"
#include "storage/AtomicFile.h"
#include "storage/IniText.h"

namespace tq58 {

namespace {

constexpr const char* Section = "settings";

static_assert(ProgramVersion >= 0 && ProgramVersion <= 255,
              "a settings file keeps the program version in 8 bits");

// A missing or unreadable number counts as 0, and others keep their low 8 bits: "300" gives 44,
// "-1" gives 255.
std::uint8_t LowByte(const std::optional<std::string>& text) {
  const std::int32_t n = text ? StrToInt(*text).value_or(0) : 0;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFF);
}

}  // namespace

// The fault is set only on failure and may be null; after success it still holds whatever the
// caller put there.
std::optional<SettingsFile> ParseSettingsFile(std::string_view bytes, SettingsFileFault* fault) {
  const std::optional<IniText> text = DecodeIniBytes(bytes);
  if (!text) {
    if (fault) *fault = SettingsFileFault::NotText;
    return std::nullopt;
  }
  const IniReader ini(*text);
  // The section alone decides: an empty [settings] is accepted and yields empty strings and zeros.
  if (!ini.HasSection(Section)) {
    if (fault) *fault = SettingsFileFault::NoSection;
    return std::nullopt;
  }
  SettingsFile file;
  file.hwid = ini.Read(Section, "HWID").value_or("");
  file.version = LowByte(ini.Read(Section, "Version"));
  // Cell keys are the plain decimal indexes, "0" upwards, the same names SettingsFileBytes writes.
  for (std::size_t n = 0; n < file.cells.size(); ++n)
    file.cells[n] = LowByte(ini.Read(Section, std::to_string(n)));
  file.legend = ini.Read(Section, "Legend").value_or("");
  return file;
}

std::optional<SettingsFile> ReadSettingsFile(const std::string& path, SettingsFileFault* fault) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) {
    if (fault) *fault = SettingsFileFault::Unreadable;
    return std::nullopt;
  }
  return ParseSettingsFile(*bytes, fault);
}

std::string SettingsFileFaultReason(const Catalogue& catalogue, SettingsFileFault fault) {
  switch (fault) {
    case SettingsFileFault::NotText:
      return catalogue.Lookup("sie ist keine Textdatei");
    case SettingsFileFault::NoSection:
      return catalogue.Lookup("sie enthält keinen Abschnitt [settings]");
    // Shares the final return, which also gives a value outside the enum a text.
    case SettingsFileFault::Unreadable:
      break;
  }
  return catalogue.Lookup("sie kann nicht gelesen werden");
}

std::string SettingsFileFaultLine(const Catalogue& catalogue, const std::string& path,
                                  SettingsFileFault fault) {
  return Format(catalogue.Lookup("%s ist keine Einstellungsdatei: %s"),
                {path, SettingsFileFaultReason(catalogue, fault)});
}

// Keys already in the text keep their place and get new values; in an empty text they appear in
// the order listed here. Empty input decodes to empty text and so becomes a new UTF-8 file.
std::string SettingsFileBytes(std::string_view existing, const SettingsFile& values,
                              bool* codePageLost) {
  IniValues keys;
  keys.emplace_back("HWID", values.hwid);
  keys.emplace_back("Version", std::to_string(values.version));
  for (std::size_t n = 0; n < values.cells.size(); ++n)
    keys.emplace_back(std::to_string(n), std::to_string(values.cells[n]));
  keys.emplace_back("Legend", values.legend);
  // Bytes that are no text would be dropped here for a blank file, so a caller must rule them out
  // first, as SaveSettings does through SaveTargetFault.
  IniText file = DecodeIniBytes(existing).value_or(IniText{});
  WriteIniKeys(file, Section, keys);
  IniBytes bytes = EncodeIni(file);
  if (codePageLost) *codePageLost = bytes.codePageLost;
  // A member is not moved implicitly on return, hence the explicit move.
  return std::move(bytes.bytes);
}

// The version is in hundredths, always with two decimals: 123 ends in "1.23", 7 in "0.07".
std::string FileVersionLine(const Catalogue& catalogue, std::uint8_t version) {
  const auto digit = [](int d) { return static_cast<char>('0' + d); };
  return catalogue.Lookup("Datei: V") + digit(version / 100) + "." + digit(version / 10 % 10) +
         digit(version % 10);
}

// Returns the reason a save must not go ahead, or nothing when it may. An existing file without
// the section passes, since writing adds the section.
std::optional<std::string> SaveTargetFault(const Catalogue& catalogue, const std::string& path) {
  const std::filesystem::path file = PathFromUtf8(path);
  const std::filesystem::path name = file.filename();
  if (name.empty() || name == "." || name == "..") return catalogue.Lookup("kein Dateiname");
  std::error_code ec;
  // A bare name such as "a.ini" has an empty parent, which stands for the current folder.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  const std::filesystem::file_status folderStatus = std::filesystem::status(folder, ec);
  if (!std::filesystem::exists(folderStatus))
    return Format(catalogue.Lookup("der Ordner %s existiert nicht"), {Utf8FromPath(folder)});
  if (!std::filesystem::is_directory(folderStatus))
    return Format(catalogue.Lookup("%s ist kein Ordner"), {Utf8FromPath(folder)});
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) return catalogue.Lookup("sie ist ein Ordner");
  // Its other lines are kept: a file whose lines cannot be read is not replaced by one
  // without them, nor are bytes that are not text overwritten.
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return SettingsFileFaultReason(catalogue, SettingsFileFault::Unreadable);
  if (!DecodeIniBytes(*bytes))
    return SettingsFileFaultReason(catalogue, SettingsFileFault::NotText);
  return std::nullopt;
}

// An empty legend comes back as an empty string, while nullopt means no legend could be found. The
// check for a regular file comes first because opening a pipe could block.
std::optional<std::string> ExistingLegend(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec)) return std::nullopt;
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  const std::optional<IniText> text = DecodeIniBytes(*bytes);
  if (!text) return std::nullopt;
  return IniReader(*text).Read(Section, "Legend");
}

// The flag is cleared before any early return, so it is defined on every path. It is set while the
// bytes are built, before the file is replaced, and so says something about the file only when the
// outcome is Ok.
Outcome SaveSettings(const Catalogue& catalogue, const SettingsFile& values,
                     const std::string& path, bool& codePageLost) {
  codePageLost = false;
  if (const std::optional<std::string> fault = SaveTargetFault(catalogue, path))
    return Outcome::FailedQuietly(*fault);
  std::string existing;
  std::error_code ec;
  if (std::filesystem::exists(PathFromUtf8(path), ec)) {
    // Read again because the check above returns only a verdict, not the bytes; failing here keeps
    // the merge from starting with an empty text and losing the file's other lines.
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
      return Outcome::FailedQuietly(
          SettingsFileFaultReason(catalogue, SettingsFileFault::Unreadable));
    existing = *bytes;
  }
  std::string error;
  if (!ReplaceFile(path, SettingsFileBytes(existing, values, &codePageLost), error, catalogue))
    return Outcome::FailedQuietly(error);
  return Outcome::Ok();
}

std::string CodePageLostLine(const Catalogue& catalogue, const std::string& path) {
  return Format(catalogue.Lookup("Die Datei %s wurde als UTF-8 gespeichert: nicht jedes Zeichen "
                                 "passt in Windows-1252."),
                {path});
}

}  // namespace tq58
