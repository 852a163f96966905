#pragma once
// Settings files: a setup kept on disk and brought back (the buttons Laden and Speichern of
// the group Datei). A file has one section "settings" with the keys "HWID", "Version", "0" to
// "31" and "Legend". Loading fills only the host's device image and the editor; the device
// gets the setup through the transfer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tq58/Outcome.h"
#include "tq58/Gettext.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

struct SettingsFile {
  std::string hwid;          // the caption of lblHWID
  std::uint8_t version = 0;  // the low 8 bits of the program version that wrote the file
  std::array<std::uint8_t, SetupBlockSize> cells{};
  std::string legend;  // the text of edComment
};

// Why bytes are no settings file.
enum class SettingsFileFault {
  Unreadable,  // the file cannot be read (missing, a folder, no permission)
  NotText,     // see DecodeIniBytes: NUL bytes, other control characters, broken UTF-16
  NoSection,   // text without a section "settings"
};

// What a file's bytes hold, read as the platform's INI class reads a file: a missing key
// gives an empty text or 0, a number as StrToInt takes it (anything else: 0) keeps its low
// 8 bits. Bytes that are not text, or text without a section "settings", are no settings
// file: nullopt, and fault (when given) says why.
std::optional<SettingsFile> ParseSettingsFile(std::string_view bytes,
                                              SettingsFileFault* fault = nullptr);
// nullopt when the file cannot be read or is no settings file.
std::optional<SettingsFile> ReadSettingsFile(const std::string& path,
                                             SettingsFileFault* fault = nullptr);
// "PATH ist keine Einstellungsdatei: " and the reason.
std::string SettingsFileFaultLine(const Catalogue& catalogue, const std::string& path,
                                  SettingsFileFault fault);
// The reason alone, of the file ("sie"): "sie ist keine Textdatei", "sie enthält keinen
// Abschnitt [settings]", "sie kann nicht gelesen werden".
std::string SettingsFileFaultReason(const Catalogue& catalogue, SettingsFileFault fault);

// The bytes of a settings file that holds these values. existing is what the file holds now,
// empty for a new one: its other lines are kept, and so is its encoding where the text fits
// (codePageLost, when given, says that a Windows-1252 file had to become UTF-8). Bytes that
// are not text hold no lines to keep (SaveSettings does not write over such a file).
std::string SettingsFileBytes(std::string_view existing, const SettingsFile& values,
                              bool* codePageLost = nullptr);

// Why nothing can be saved into this file (the reason of the file, "sie", or of its folder),
// found before anything is written or the device is touched: no file name, a folder that does not
// exist or is a file, a folder in the file's place, an existing file that cannot be read or is not
// text (a text file without the section is saved into: the section is added). nullopt when it can
// be saved into.
std::optional<std::string> SaveTargetFault(const Catalogue& catalogue, const std::string& path);
// The legend an existing file holds; nullopt for a new file, one that is no settings file or
// one without the key "Legend".
std::optional<std::string> ExistingLegend(const std::string& path);

// The log line of a loaded file's version: "Datei: V" and 1.32 for 132.
std::string FileVersionLine(const Catalogue& catalogue, std::uint8_t version);

// Saves these values into the file, replacing it as a whole and keeping its other lines. A
// failure (SaveTargetFault's reasons among them) is not logged; the file stays as it was.
// codePageLost says that a Windows-1252 file had to become UTF-8.
Outcome SaveSettings(const Catalogue& catalogue, const SettingsFile& values,
                     const std::string& path, bool& codePageLost);
// The line that says so.
std::string CodePageLostLine(const Catalogue& catalogue, const std::string& path);

}  // namespace tq58
