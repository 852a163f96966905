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

#include "library/Outcome.h"
#include "locale/Gettext.h"
#include "setup/SetupBlock.h"

namespace tq58 {

struct SettingsFile {
  std::string hwid;          // the caption of lblHWID
  std::uint8_t version = 0;  // the low 8 bits of the program version that wrote the file
  std::array<std::uint8_t, SetupBlockSize> cells{};
  std::string legend;  // the text of edComment
};

// What a file's bytes hold, read as the platform's INI class reads a file: a missing key
// gives an empty text or 0, a number as StrToInt takes it (anything else: 0) keeps its low
// 8 bits.
SettingsFile ParseSettingsFile(std::string_view bytes);
// nullopt when the file cannot be read.
std::optional<SettingsFile> ReadSettingsFile(const std::string& path);
// The bytes of a settings file that holds these values. existing is what the file holds now,
// empty for a new one: its other lines are kept, and so is its encoding where the text fits
// (codePageLost, when given, says that a Windows-1252 file had to become UTF-8).
std::string SettingsFileBytes(std::string_view existing, const SettingsFile& values,
                              bool* codePageLost = nullptr);

// The log line of a loaded file's version: "Datei: V" and 1.32 for 132.
std::string FileVersionLine(const Catalogue& catalogue, std::uint8_t version);

// Saves these values into the file, replacing it as a whole and keeping its other lines. A
// failure is not logged; the file stays as it was. codePageLost says that a Windows-1252 file
// had to become UTF-8.
Outcome SaveSettings(const SettingsFile& values, const std::string& path, bool& codePageLost);
// The line that says so.
std::string CodePageLostLine(const Catalogue& catalogue, const std::string& path);

}  // namespace tq58
