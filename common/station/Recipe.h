#pragma once
// The station's recipe: what is done to each device on a production line, in this order, every
// step optional. A TOML file:
//
//   firmware = "TQ58_V13.hex"      # a firmware file, flashed only when the device reports
//   firmware_version = "1.3"       #   another version than this one
//   settings = "line4.ini"         # a settings file, transferred verified
//   id = 4660                      # a device ID, written after it was looked up in
//   catalogue = "ids.json"         #   this ID catalogue
//   calibrate = ["REF"]            # calibration functions (W1, W2, W3, DAC_MIN, DAC_MAX, REF)
//   verify = true                  # a last read-out that must show the setup and the ID
//
// Relative paths are taken from the recipe's folder. Everything the recipe names is read and
// checked before any device is touched (CheckRecipe): a fault names the file and, where its
// reader gives one, the line. The station writes the settings file's block as it stands: a
// value the editor would bring into its range or correct is a fault of the recipe.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "idcatalogue/Catalogue.h"
#include "tq58/Calibration.h"
#include "tq58/LogLine.h"
#include "tq58/Types.h"
#include "storage/SettingsFile.h"

namespace tq58 {

struct Recipe {
  std::optional<std::filesystem::path> firmware;
  // The version text as the device's version reads ("1.3"); only with a firmware file. Without
  // it the recipe names no version to compare the device's with.
  std::optional<std::string> firmwareVersion;
  std::optional<std::filesystem::path> settings;
  // The ID and the catalogue it is looked up in: both or neither.
  std::optional<std::uint16_t> id;
  std::optional<std::filesystem::path> catalogue;
  // Rows of CalibrationCommands(), in the recipe's order (a name may come more than once).
  std::vector<const CalibrationCommand*> calibrate;
  bool verify = true;
};

// Why a recipe, or a file it names, cannot be used. line is 1-based; 0 when the fault is the
// file's as a whole (it cannot be read, it is not a firmware file by its name). The reason is
// a message identifier with its arguments, said in the client's language.
struct RecipeFault {
  std::string file;
  int line = 0;
  LogLine reason;
  // A settings file whose block the editor would change before it goes out: each field it
  // changes, with the file's value and the editor's range (a list's: its item numbers), or
  // the value a correction makes of it. The reason is empty then; the client says it.
  struct Field {
    std::string name;
    int value = 0;
    int min = 0, max = 0;
    std::optional<int> correctedTo;
  };
  std::vector<Field> outOfRange;
};

// "FILE:LINE: REASON", or "FILE: REASON" without a line; the reason in the catalogue's
// language.
std::string FaultText(const RecipeFault& fault, const Catalogue& catalogue = BuiltInEnglish());

// The version text of the device's firmware number: 13 is "1.3".
std::string FirmwareVersionText(std::uint8_t version);
// The number of a version text "MAJOR.MINOR" (one digit after the point, the number at most
// 255): "1.3" is 13. nullopt for anything else.
std::optional<std::uint8_t> FirmwareVersionNumber(std::string_view text);

// The recipe's text read. recipePath names it in faults and gives the folder relative paths
// are taken from. A fault: the TOML does not parse (the line toml++ gives), an unknown key, a
// value of the wrong type, an empty path, firmware_version without firmware or one that is no
// version text, catalogue without id or id without catalogue, an id outside 0..65535, a
// calibration name that is none of the table's; each with the line of its key or value.
std::variant<Recipe, RecipeFault> ParseRecipe(std::string_view text,
                                              const std::filesystem::path& recipePath);
// The recipe file read and parsed; a file that cannot be read is a fault naming it, line 0.
std::variant<Recipe, RecipeFault> ReadRecipe(const std::filesystem::path& path);

// What the checks of a recipe's files found, for the station's steps later.
struct CheckedRecipe {
  // The firmware file's version as a number (13 for "1.3"), when the recipe names one.
  std::optional<std::uint8_t> firmwareVersion;
  // The application image the firmware file fills: the highest address it writes, and the
  // blocks of 64 bytes that programming it sends.
  std::optional<std::uint32_t> firmwareHighest;
  std::optional<int> firmwareBlocks;
  // The settings file as read, and the block the transfer sends: the file's cells as the
  // editor makes them (AsEdited), as `tq58ctl send` sends them; every field's value is the
  // file's (only bits no field uses may differ).
  std::optional<SettingsFile> settingsFile;
  std::optional<SetupCells> settingsBlock;
  // The catalogue's entry of the recipe's ID.
  std::optional<CatalogueEntry> catalogueEntry;
};

// Every file of the recipe read and checked, in the order of the steps, without a device: the
// firmware file by its name and through the HEX reader as the update reads it
// (ReadFirmwareFile: cannot open, not Intel HEX with the reader's text and the line it stopped
// at), the settings file (ReadSettingsFile: cannot be read, not text, no section [settings]; a
// field outside the editor's range or one it corrects, all of them in `outOfRange`), the ID in
// the catalogue (cannot be read, CheckCatalogueText: no JSON with the line of the fault, no
// "IDS" list; the ID not in
// it). The first fault is returned; without one, `checked` (when given) holds what was found.
std::optional<RecipeFault> CheckRecipe(const Recipe& recipe, CheckedRecipe* checked = nullptr);

}  // namespace tq58
