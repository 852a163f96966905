/*
 * Turns a TOML recipe into a Recipe and then checks the files it names. ReadRecipe loads the text
 * and hands it to ParseRecipe, which works on that text alone and opens none of the named files;
 * CheckRecipe takes the result and opens them one after the other. Both stages report trouble as a
 * single RecipeFault, which FaultText renders for a client. The parser gathers its faults and
 * returns the topmost one, while the file checks stop at the first. Results reach the caller only
 * as a whole, after everything has passed.
 */
#include "station/Recipe.h"

#include <algorithm>
#include <memory>
#include <toml++/toml.h>

#include "tq58/Firmware.h"
#include "tq58/HexReader.h"
#include "tq58/Utf8Path.h"
#include "tq58/SetupFields.h"
#include "storage/Files.h"

namespace tq58 {

namespace {

// An id that passes this limit and is not negative fits std::uint16_t, so narrowing it loses
// nothing.
constexpr std::int64_t HighestId = 0xFFFF;

// toml++ counts lines from 1, which leaves 0 free to mean the file as a whole.
int LineOf(const toml::source_region& source) { return static_cast<int>(source.begin.line); }

// Leaves outOfRange empty; CheckSettings fills it afterwards for its own fault.
RecipeFault Fault(const std::filesystem::path& file, int line, LogLine reason) {
  return RecipeFault{Utf8FromPath(file), line, std::move(reason), {}};
}

// What a value is, said in a fault: a text of its own, looked up as the fault is shown.
Msgid TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return {MessageId("eine Tabelle")};
    case toml::node_type::array:
      return {MessageId("eine Liste")};
    case toml::node_type::string:
      return {MessageId("ein Text")};
    case toml::node_type::integer:
      return {MessageId("eine ganze Zahl")};
    case toml::node_type::floating_point:
      return {MessageId("eine Zahl mit Nachkommastellen")};
    case toml::node_type::boolean:
      return {MessageId("true oder false")};
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return {MessageId("ein Datum oder eine Uhrzeit")};
    case toml::node_type::none:
      break;
  }
  return {MessageId("nichts")};
}

// The recipe's keys as they are read, each with the line of its key.
struct Reader {
  // A reference, so the path given to ParseRecipe must outlive the Reader. Both are used within
  // that one call.
  const std::filesystem::path& recipePath;
  std::filesystem::path folder;
  // Every key's fault; the recipe's is the one nearest its top. (A table's keys come in the
  // order of their names, not of their lines.)
  std::vector<RecipeFault> faults;

  void Fail(int line, LogLine reason) {
    faults.push_back(Fault(recipePath, line, std::move(reason)));
  }
  std::optional<RecipeFault> First() const {
    if (faults.empty()) return std::nullopt;
    return *std::min_element(faults.begin(), faults.end(),
                             [](const RecipeFault& a, const RecipeFault& b) { return a.line < b.line; });
  }
  // expected: a message identifier.
  void WrongType(const toml::key& key, const toml::node& value, const char* expected) {
    Fail(LineOf(value.source()), LogLine::Msg("'%s' muss %s sein, nicht %s",
                                              {std::string(key.str()), Msgid{expected},
                                               TypeName(value)}));
  }

  std::optional<std::filesystem::path> Path(const toml::key& key, const toml::node& value) {
    // value_exact does not convert, so a number or a boolean is refused instead of being turned
    // into a file name.
    const std::optional<std::string> text = value.value_exact<std::string>();
    if (!text) {
      WrongType(key, value, MessageId("ein Dateiname in Anführungszeichen"));
      return std::nullopt;
    }
    // An empty name joined to the folder would name the folder itself, so it is refused before the
    // join.
    if (text->empty()) {
      Fail(LineOf(value.source()), LogLine::Msg("'%s' nennt keine Datei", {std::string(key.str())}));
      return std::nullopt;
    }
    // A recipe at /line/a.toml that names "fw.hex" gives /line/fw.hex, whatever the working
    // directory is.
    const std::filesystem::path path = PathFromUtf8(*text);
    return path.is_absolute() ? path : folder / path;
  }
};

}  // namespace

std::string FaultText(const RecipeFault& fault, const Catalogue& catalogue) {
  std::string text = fault.file;
  if (fault.line > 0) text += ":" + std::to_string(fault.line);
  return text + ": " + Render(fault.reason, catalogue);
}

// The last decimal digit is the minor version: 13 / 10 is 1 and 13 % 10 is 3. The highest number,
// 255, reads "25.5".
std::string FirmwareVersionText(std::uint8_t version) {
  return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// Splits at the point and computes major * 10 + minor. "25.5" gives 255 and is accepted, "25.6"
// gives 256 and is refused. "01.3" gives 13 just as "1.3" does, so two texts that differ can mean
// the same version; compare the numbers, not the texts.
std::optional<std::uint8_t> FirmwareVersionNumber(std::string_view text) {
  const std::size_t point = text.find('.');
  // npos is ruled out first, before point is used in the sum. At most two major digits keep the
  // number at 999 or less, far inside int, and the last test demands exactly one character after
  // the point.
  if (point == std::string_view::npos || point == 0 || point > 2 || point + 2 != text.size())
    return std::nullopt;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(point), digit) ||
      !digit(text.back()))
    return std::nullopt;
  int major = 0;
  for (std::size_t i = 0; i < point; ++i) major = major * 10 + (text[i] - '0');
  const int number = major * 10 + (text.back() - '0');
  if (number > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// A refused value leaves its field in the Recipe unset while the pass over the keys goes on. That
// half-filled Recipe never gets out, because the recorded faults are looked at right after the
// loop.
std::variant<Recipe, RecipeFault> ParseRecipe(std::string_view text,
                                              const std::filesystem::path& recipePath) {
  toml::table table;
  try {
    table = toml::parse(text, Utf8FromPath(recipePath));
  } catch (const toml::parse_error& error) {
    // toml++'s own words, as a library's message stands.
    return Fault(recipePath, LineOf(error.source()),
                 LogLine::Plain(std::string(error.description())));
  }

  // A recipe path without a folder part has an empty parent. Joining a relative name to it leaves
  // the name unchanged, so it is then resolved against the working directory.
  Reader r{recipePath, recipePath.parent_path(), {}};
  Recipe recipe;
  // Kept for the pairing checks after the loop, where the keys are no longer at hand. The starting
  // 0 is not reported there, since each check applies only when its key was read.
  int firmwareVersionLine = 0, idLine = 0, catalogueLine = 0;
  for (auto&& [key, value] : table) {
    const std::string_view name = key.str();
    const int line = LineOf(key.source());
    if (name == "firmware") {
      recipe.firmware = r.Path(key, value);
    } else if (name == "settings") {
      recipe.settings = r.Path(key, value);
    } else if (name == "catalogue") {
      recipe.catalogue = r.Path(key, value);
      catalogueLine = line;
    } else if (name == "firmware_version") {
      firmwareVersionLine = line;
      const std::optional<std::string> version = value.value_exact<std::string>();
      if (!version)
        r.WrongType(key, value, MessageId("ein Versionstext in Anführungszeichen wie \"1.3\""));
      else if (!FirmwareVersionNumber(*version))
        r.Fail(LineOf(value.source()),
               LogLine::Msg("'firmware_version' \"%s\" ist keine Version wie \"1.3\"", {*version}));
      else
        recipe.firmwareVersion = *version;
    } else if (name == "id") {
      idLine = line;
      // The range is tested on the 64-bit value, before narrowing: 65536 cast to std::uint16_t
      // first would become 0 and pass.
      const std::optional<std::int64_t> id = value.value_exact<std::int64_t>();
      if (!id)
        r.WrongType(key, value, MessageId("eine ganze Zahl"));
      else if (*id < 0 || *id > HighestId)
        r.Fail(LineOf(value.source()),
               LogLine::Msg("'id' %lld liegt außerhalb von 0 bis 65535", {static_cast<long long>(*id)}));
      else
        recipe.id = static_cast<std::uint16_t>(*id);
    } else if (name == "calibrate") {
      const toml::array* list = value.as_array();
      if (list == nullptr) {
        r.WrongType(key, value, MessageId("eine Liste von Kalibriernamen wie [\"REF\"]"));
        // Leaves this key only. The remaining keys are still read, as one of them may hold a fault
        // nearer the top.
        continue;
      }
      for (const toml::node& element : *list) {
        const std::optional<std::string> function = element.value_exact<std::string>();
        if (!function) {
          // A list may run over several lines, so the line given is the element's own and not that
          // of the key.
          r.Fail(LineOf(element.source()),
                 LogLine::Msg("'calibrate' enthält %s statt eines Kalibriernamens", {TypeName(element)}));
          // Ends the list, not the pass over the keys. Later elements stand on the same line or
          // further down, so they could not yield a fault nearer the top.
          break;
        }
        const CalibrationCommand* command = FindCalibrationCommand(*function);
        if (command == nullptr) {
          r.Fail(LineOf(element.source()),
                 LogLine::Msg("'calibrate': keine Kalibrierung \"%s\" (W1, W2, W3, DAC_MIN, "
                              "DAC_MAX oder REF)",
                              {*function}));
          break;
        }
        // Stores the pointer, not a copy, so the command it points to must outlive the Recipe.
        recipe.calibrate.push_back(command);
      }
    } else if (name == "verify") {
      const std::optional<bool> verify = value.value_exact<bool>();
      if (!verify)
        r.WrongType(key, value, MessageId("true oder false"));
      else
        recipe.verify = *verify;
    } else {
      r.Fail(line, LogLine::Msg("unbekannter Schlüssel '%s'", {std::string(name)}));
    }
  }
  // The pairing checks below have to wait for this. A refused value leaves its field unset, so an
  // id of 70000 beside a catalogue would otherwise be reported as a catalogue without an id.
  if (std::optional<RecipeFault> fault = r.First()) return *fault;

  if (recipe.firmwareVersion && !recipe.firmware)
    return Fault(recipePath, firmwareVersionLine,
                 LogLine::Msg("'firmware_version' ohne 'firmware'"));
  if (recipe.catalogue && !recipe.id)
    return Fault(recipePath, catalogueLine, LogLine::Msg("'catalogue' ohne 'id'"));
  if (recipe.id && !recipe.catalogue)
    return Fault(recipePath, idLine, LogLine::Msg("'id' ohne 'catalogue'"));
  return recipe;
}

std::variant<Recipe, RecipeFault> ReadRecipe(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadWholeFile(Utf8FromPath(path));
  if (!text) return Fault(path, 0, LogLine::Msg("das Rezept lässt sich nicht lesen"));
  return ParseRecipe(*text, path);
}

namespace {

// Writes to found only after its tests have passed. The region is dropped on return; just its
// highest address and the block count are kept.
std::optional<RecipeFault> CheckFirmware(const std::filesystem::path& file,
                                         CheckedRecipe& found) {
  const std::string name = Utf8FromPath(file);
  MemoryRegion region;
  // The firmware's one check, as `tq58ctl flash` and `hex-check` make it.
  // Its reason as those commands give it.
  if (const std::optional<FirmwareFileFault> fault = ReadFirmwareFile(name, region))
    return Fault(file, fault->kind == FirmwareFileFault::Kind::NotIntelHex ? fault->line : 0,
                 FirmwareFileFaultReason(*fault));
  // The cap limits the count to the blocks that fit whole into the region's buffer, whatever
  // BlockCount returns.
  const int blocks = std::min(BlockCount(region),
                              static_cast<int>(region.buffer.size() / BootloaderBlockSize));
  if (blocks == 0)
    return Fault(file, 0,
                 LogLine::Msg("enthält keine Daten für den Anwendungsbereich (Adressen 0 bis %lld)",
                              {static_cast<long long>(ApplicationAreaSize - 1)}));
  found.firmwareHighest = region.highest;
  found.firmwareBlocks = blocks;
  return std::nullopt;
}

std::optional<RecipeFault> CheckSettings(const std::filesystem::path& file,
                                         CheckedRecipe& found) {
  SettingsFileFault fileFault = SettingsFileFault::Unreadable;
  const std::optional<SettingsFile> settings = ReadSettingsFile(Utf8FromPath(file), &fileFault);
  if (!settings) {
    // Unreadable is also the starting value of fileFault. It leaves the switch for the general
    // message below.
    switch (fileFault) {
      case SettingsFileFault::NotText:
        return Fault(file, 0, LogLine::Msg("keine Einstellungsdatei: sie ist keine Textdatei"));
      case SettingsFileFault::NoSection:
        return Fault(file, 0,
                     LogLine::Msg("keine Einstellungsdatei: sie enthält keinen Abschnitt [settings]"));
      case SettingsFileFault::Unreadable:
        break;
    }
    return Fault(file, 0, LogLine::Msg("die Einstellungsdatei lässt sich nicht lesen"));
  }
  // What the editor would make of the block is not what the recipe says: every field it
  // changes is named.
  const SetupCells edited = AsEdited(settings->cells);
  // Built ahead of the loop and returned only if a field was added to it. The empty reason tells a
  // client to look at outOfRange instead.
  RecipeFault fault = Fault(file, 0, LogLine::Plain(""));
  for (const SetupField& field : SetupFields()) {
    // value is what the file says, sent is what would go out. Comparing fields instead of whole
    // cells lets a difference in unused bits pass.
    const int value = FieldValue(field, settings->cells);
    const int sent = FieldValue(field, edited);
    if (value == sent) continue;
    RecipeFault::Field changed{field.name, value, field.min, field.max, std::nullopt};
    // CorrectField is asked only whether this value is one that gets corrected; the number shown
    // comes from the edited block. Without a correction correctedTo stays empty and the field's
    // range explains the change.
    if (CorrectField(field, value).corrected) changed.correctedTo = sent;
    fault.outOfRange.push_back(changed);
  }
  if (!fault.outOfRange.empty()) return fault;
  found.settingsFile = *settings;
  found.settingsBlock = edited;
  return std::nullopt;
}

std::optional<RecipeFault> CheckCatalogue(const std::filesystem::path& file, std::uint16_t id,
                                          CheckedRecipe& found) {
  const std::optional<std::string> json = ReadWholeFile(Utf8FromPath(file));
  if (!json) return Fault(file, 0, LogLine::Msg("der ID-Katalog lässt sich nicht lesen"));
  // The catalogue's one check, as `tq58ctl id` makes it.
  if (const std::optional<CatalogueFault> fault = CheckCatalogueText(*json))
    return Fault(file, fault->line, LogLine::Msg(CatalogueFaultMessage(fault->kind)));
  CatalogueEntry entry;
  // A result of 0 means the ID was found. The text has passed CheckCatalogueText by now, so any
  // other result is reported as an ID that is not listed.
  if (LookupCatalogueText(*json, id, entry) != 0)
    return Fault(file, 0,
                 LogLine::Msg("die ID %lld steht nicht im Katalog", {static_cast<long long>(id)}));
  found.catalogueEntry = entry;
  return std::nullopt;
}

}  // namespace

// Collects into a local result, so after a fault *checked still holds what the caller had in it
// and not a mixture of old and new.
std::optional<RecipeFault> CheckRecipe(const Recipe& recipe, CheckedRecipe* checked) {
  CheckedRecipe found;
  // For a Recipe from ParseRecipe this conversion succeeds, as the same function accepted the text
  // there. A Recipe filled in by other means with a malformed text gets no version here and no
  // fault.
  if (recipe.firmwareVersion) found.firmwareVersion = FirmwareVersionNumber(*recipe.firmwareVersion);
  if (recipe.firmware)
    if (std::optional<RecipeFault> fault = CheckFirmware(*recipe.firmware, found)) return fault;
  if (recipe.settings)
    if (std::optional<RecipeFault> fault = CheckSettings(*recipe.settings, found)) return fault;
  // ParseRecipe lets neither of the two stand alone. Testing both protects the dereferences for a
  // Recipe built in another way.
  if (recipe.id && recipe.catalogue)
    if (std::optional<RecipeFault> fault = CheckCatalogue(*recipe.catalogue, *recipe.id, found))
      return fault;
  if (checked != nullptr) *checked = std::move(found);
  return std::nullopt;
}

}  // namespace tq58
