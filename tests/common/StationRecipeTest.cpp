// The station's recipe: its text read into the steps, each fault with its line; the files it
// names checked before any device is touched.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tq58/Calibration.h"
#include "tq58/SetupFields.h"
#include "station/Recipe.h"
#include "support/HexFiles.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

// Runs recipe texts through ParseRecipe and ReadRecipe, and filled-in Recipe values through
// CheckRecipe, and compares the steps or the RecipeFault that come back. The ParseRecipe tests
// read no file: RecipePath is just a name whose folder relative paths are joined to. The
// CheckRecipe tests share a fixture that writes good files into a temporary folder; Full() names
// them, and the fault cases change that recipe or rewrite a file before the check. Where a fault
// belongs to a file as a whole, its line is 0; lines of text count from 1.
const std::filesystem::path RecipePath = "/line4/recipes/station.toml";

// A fault is recorded with the non-fatal ADD_FAILURE, since a fatal assertion cannot be used in a
// function that returns a value. The caller then goes on with an empty Recipe, so its own
// expectations may fail as well; the first message is the one that tells why.
Recipe Parsed(const std::variant<Recipe, RecipeFault>& result) {
  if (const RecipeFault* fault = std::get_if<RecipeFault>(&result))
    ADD_FAILURE() << "unexpected fault: " << FaultText(*fault);
  const Recipe* recipe = std::get_if<Recipe>(&result);
  return recipe != nullptr ? *recipe : Recipe{};
}

// A fault's reason as the English catalogue says it.
std::string Reason(const RecipeFault& fault) { return Render(fault.reason, BuiltInEnglish()); }

// Flattens the command pointers into names, keeping order and repeats, so that a whole calibration
// list can be compared in one expectation.
std::vector<std::string> Names(const Recipe& recipe) {
  std::vector<std::string> names;
  for (const CalibrationCommand* command : recipe.calibrate) names.push_back(command->name);
  return names;
}

TEST(StationRecipeTest, EveryStepReadWithItsPathsFromTheRecipesFolder) {
  const Recipe r = Parsed(ParseRecipe(R"(# line 4
firmware = "fw/TQ58_V13.hex"
firmware_version = "1.3"
settings = "/srv/setups/line4.ini"
id = 4660
catalogue = "../ids.json"
calibrate = ["REF", "W1", "DAC_MAX", "REF"]
verify = false
)",
                                       RecipePath));
  // A relative path is joined to the folder of the recipe, not to the working directory of the
  // process.
  EXPECT_EQ(r.firmware, std::filesystem::path("/line4/recipes/fw/TQ58_V13.hex"));
  EXPECT_EQ(r.firmwareVersion, "1.3");
  // An absolute path is taken as written; the recipe's folder plays no part in it.
  EXPECT_EQ(r.settings, std::filesystem::path("/srv/setups/line4.ini"));
  EXPECT_EQ(r.id, 4660);
  // The ".." stays in the path. Comparing std::filesystem paths is purely lexical, so a parser
  // that normalised this to "/line4/ids.json" would fail here although both name the same place.
  EXPECT_EQ(r.catalogue, std::filesystem::path("/line4/recipes/../ids.json"));
  // The list is a sequence of steps, not a set: REF is asked for twice and has to come back twice,
  // first and last.
  EXPECT_EQ(Names(r), (std::vector<std::string>{"REF", "W1", "DAC_MAX", "REF"}));
  // Compares addresses: the recipe points at the very object that ReferenceCalibration() returns,
  // not at a copy with equal contents.
  EXPECT_EQ(r.calibrate.front(), &ReferenceCalibration());
  EXPECT_FALSE(r.verify);
}

TEST(StationRecipeTest, StepsLeftOutStayOut) {
  struct Case {
    const char* text;
    // Each flag says whether that optional holds a value, except verify, which is the plain
    // setting and is true unless the text says false. The id flag also covers the catalogue,
    // because one is refused without the other.
    bool firmware, settings, id, verify;
    std::size_t calibrations;
  };
  const Case cases[] = {
      {"", false, false, false, true, 0},
      {"# nothing but a comment\n\n", false, false, false, true, 0},
      {"verify = false", false, false, false, false, 0},
      // A firmware file without a version to compare with.
      {"firmware = 'TQ58.hex'", true, false, false, true, 0},
      {"settings = 'a.ini'\ncalibrate = []", false, true, false, true, 0},
      {"id = 0\ncatalogue = 'c.json'", false, false, true, true, 0},
      {"id = 65535\ncatalogue = 'c.json'\ncalibrate = ['W2', 'W3', 'DAC_MIN']", false, false, true,
       true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Recipe r = Parsed(ParseRecipe(c.text, RecipePath));
    EXPECT_EQ(r.firmware.has_value(), c.firmware);
    // No text in the table gives a version, so the field has to stay empty in every case, also
    // where a firmware file is named.
    EXPECT_FALSE(r.firmwareVersion.has_value());
    EXPECT_EQ(r.settings.has_value(), c.settings);
    EXPECT_EQ(r.id.has_value(), c.id);
    EXPECT_EQ(r.catalogue.has_value(), c.id);
    EXPECT_EQ(r.verify, c.verify);
    // A missing key and an empty list both end as zero calibrations.
    EXPECT_EQ(r.calibrate.size(), c.calibrations);
  }
}

TEST(StationRecipeTest, AFaultNamesTheRecipeAndTheLine) {
  struct Case {
    std::string text;
    int line;
    // An empty fragment is found in any text. The toml++ rows use that, as their wording comes
    // from the library and only the line is pinned down.
    std::string reason;  // a part of it
  };
  const Case cases[] = {
      // What toml++ refuses, at the line it gives.
      {"firmware = 'TQ58.hex'\nid = \ncatalogue = 'c.json'\n", 2, ""},
      {"settings = 'a.ini'\n\nfirmware = \"TQ58.hex\n", 3, ""},
      {"verify = true\nverify = false\n", 2, ""},
      // Keys the recipe does not know.
      {"settings = 'a.ini'\n\nflash = true\n", 3, "unknown key 'flash'"},
      {"verify = true\n[station]\nfirmware = 'TQ58.hex'\n", 2, "unknown key 'station'"},
      {"Firmware = 'TQ58.hex'", 1, "unknown key 'Firmware'"},
      // Values of the wrong type, at the value's line.
      {"firmware = 5", 1, "'firmware' must be a file name"},
      {"settings = ['a.ini']", 1, "'settings' must be a file name"},
      {"id = '4660'\ncatalogue = 'c.json'", 1, "'id' must be an integer, not a text"},
      {"id = 4660.0\ncatalogue = 'c.json'", 1, "'id' must be an integer"},
      {"firmware = 'TQ58.hex'\nfirmware_version = 1.3", 2, "'firmware_version' must be a version"},
      {"verify = 'yes'", 1, "'verify' must be true or false"},
      {"calibrate = 'REF'", 1, "'calibrate' must be a list"},
      {"calibrate = [\n  'REF',\n  3,\n]", 3, "'calibrate' holds an integer"},
      {"settings = ''", 1, "'settings' names no file"},
      // Pairs.
      {"settings = 'a.ini'\nfirmware_version = '1.3'", 2, "'firmware_version' without 'firmware'"},
      {"catalogue = 'c.json'\n\nverify = true", 1, "'catalogue' without 'id'"},
      {"verify = true\nid = 7", 2, "'id' without 'catalogue'"},
      // Values out of their range.
      {"firmware = 'TQ58.hex'\nfirmware_version = '13'", 2, "is no version"},
      {"firmware = 'TQ58.hex'\nfirmware_version = '25.6'", 2, "is no version"},
      {"catalogue = 'c.json'\nid = 65536", 2, "'id' 65536 lies outside 0 to 65535"},
      {"catalogue = 'c.json'\nid = -1", 2, "'id' -1 lies outside 0 to 65535"},
      {"calibrate = [\n  'REF',\n  'W4',\n]", 3, "no calibration \"W4\""},
      {"calibrate = ['ref']", 1, "no calibration \"ref\""},
      // Of several faults, the one nearest the top, whatever the keys' names.
      {"zeta = 1\nfirmware = 5\n", 1, "unknown key 'zeta'"},
      {"verify = 1\nalpha = 1\n", 1, "'verify' must be true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = ParseRecipe(c.text, RecipePath);
    const RecipeFault* fault = std::get_if<RecipeFault>(&result);
    // Ends the test here if the text was accepted; the lines below dereference the pointer.
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->file, RecipePath.string());
    EXPECT_EQ(fault->line, c.line) << Reason(*fault);
    // Gives the rows with an empty fragment something to prove: there must be some reason,
    // whatever it says.
    EXPECT_FALSE(Reason(*fault).empty());
    EXPECT_NE(Reason(*fault).find(c.reason), std::string::npos) << Reason(*fault);
  }
}

TEST(StationRecipeTest, FaultTextNamesFileAndLine) {
  EXPECT_EQ(FaultText({"r.toml", 4, LogLine::Msg("unbekannter Schlüssel '%s'", {"x"}), {}}),
            "r.toml:4: unknown key 'x'");
  EXPECT_EQ(FaultText({"TQ58.hex", 0, LogLine::Msg("die Firmware-Datei kann nicht geöffnet werden"), {}}),
            "TQ58.hex: cannot open the firmware file");
}

TEST(StationRecipeTest, VersionTexts) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> number;
  };
  // The number is the part before the dot times ten plus the single digit after it: "1.3" gives 1
  // * 10 + 3 = 13. "25.5" gives 255, the most a byte holds, so "25.6" would be 256 and is refused.
  // A leading zero is allowed, but a second digit after the dot, a sign, a prefix or a trailing
  // blank is not.
  const Case cases[] = {
      {"1.3", 13},         {"0.0", 0},          {"25.5", 255},       {"09.9", 99},
      {"25.6", std::nullopt}, {"1.30", std::nullopt}, {"13", std::nullopt},
      {".3", std::nullopt}, {"1.", std::nullopt},  {"1.x", std::nullopt}, {"-1.3", std::nullopt},
      {"123.4", std::nullopt}, {"", std::nullopt}, {"V1.3", std::nullopt}, {"1.3 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FirmwareVersionNumber(c.text), c.number) << c.text;
  // Every number the device can report reads back as itself.
  for (int n = 0; n <= 255; ++n) {
    // The loop counts in an int and narrows here; a std::uint8_t counter would wrap from 255 to 0
    // and the loop would not end.
    const auto version = static_cast<std::uint8_t>(n);
    EXPECT_EQ(FirmwareVersionNumber(FirmwareVersionText(version)), version) << n;
  }
  EXPECT_EQ(FirmwareVersionText(13), "1.3");
  // The last decimal digit goes behind the dot and the rest before it, so 132 is 13.2 and not
  // 1.32.
  EXPECT_EQ(FirmwareVersionText(132), "13.2");
}

TEST(StationRecipeTest, ReadRecipeFromAFile) {
  const TempDir folder;
  const std::string path = folder.Write("line/recipe.toml", "settings = 'setup.ini'\n");
  const Recipe r = Parsed(ReadRecipe(path));
  // The recipe lies in the subfolder "line", and its relative path is resolved from there, not
  // from the top of the temporary folder.
  EXPECT_EQ(r.settings, folder.path() / "line" / "setup.ini");

  // Two ways to be unreadable: a name that does not exist, and the folder "line", which exists
  // because the recipe was written into it but holds no text of its own.
  for (const std::string& unreadable : {folder.File("missing.toml"), folder.File("line")}) {
    const auto result = ReadRecipe(unreadable);
    const RecipeFault* fault = std::get_if<RecipeFault>(&result);
    ASSERT_NE(fault, nullptr) << unreadable;
    EXPECT_EQ(fault->file, unreadable);
    EXPECT_EQ(fault->line, 0);
  }
}

// A setup a line would use: every field inside the editor's range.
constexpr SetupCells LineSetup = {1, 10, 12, 40, 60, 20, 80, 10, 90, 8, 8, 8, 0, 0, 0, 20,
                                  40, 10, 5,  1,  144, 2, 0,  0,  0, 0, 3, 255, 0, 100, 0, 0};

// Writes each cell as "address=value", so cell 3 of LineSetup becomes "3=40". The lines end in CR
// LF, which makes the tests cover that line end too.
std::string SettingsText(const SetupCells& cells) {
  std::string ini = "[settings]\r\nHWID=4660\r\nVersion=132\r\n";
  for (std::size_t n = 0; n < cells.size(); ++n)
    ini += std::to_string(n) + "=" + std::to_string(cells[n]) + "\r\n";
  return ini + "Legend=Linie 4\r\n";
}

// The files of a recipe, written into a folder.
class StationCheckTest : public ::testing::Test {
 protected:
  StationCheckTest() {
    // Two records that meet without a gap: 64 bytes from 0x0000 and 16 from 0x0040, so the last
    // byte lies at 0x4F.
    firmware = folder.Write("TQ58_V13.hex", DataRecord(0x0000, Counting(64)) + "\n" +
                                                DataRecord(0x0040, Counting(16, 0x80)) + "\n" +
                                                EndRecord + "\n");
    settings = folder.Write("line4.ini", SettingsText(LineSetup));
    // The wanted ID stands second in the list, so a lookup that simply took the first entry would
    // return TQ58-B and fail.
    catalogue = folder.Write(
        "ids.json",
        R"({"DATE": "2024-03", "IDS": [{"ID": 7, "TYP": "TQ58-B", "TK": 2, "LEGENDE": "Probe"},
             {"ID": 4660, "TYP": "TQ58-A", "TK": 5, "LEGENDE": "Linie 4"}]})");
  }
  // Filled by hand and not by ParseRecipe, so a fault in these tests comes from the check alone.
  // No calibrations are set. Tests change the returned copy freely.
  Recipe Full() const {
    Recipe r;
    r.firmware = firmware;
    r.firmwareVersion = "1.3";
    r.settings = settings;
    r.id = 4660;
    r.catalogue = catalogue;
    return r;
  }

  // GoogleTest builds a new fixture object for each TEST_F, so files rewritten by one test are
  // written afresh for the next.
  TempDir folder;
  std::string firmware, settings, catalogue;
};

TEST_F(StationCheckTest, AGoodRecipeBringsWhatTheStepsNeed) {
  CheckedRecipe checked;
  const std::optional<RecipeFault> fault = CheckRecipe(Full(), &checked);
  ASSERT_FALSE(fault) << FaultText(*fault);
  EXPECT_EQ(checked.firmwareVersion, 13);
  // Bytes up to 0x4F: two blocks of 64.
  EXPECT_EQ(checked.firmwareHighest, 0x4Fu);
  // The second block holds just 16 bytes but still counts as a block: 0x4F is 79, and 79 / 64 + 1
  // = 2.
  EXPECT_EQ(checked.firmwareBlocks, 2);
  ASSERT_TRUE(checked.settingsFile);
  EXPECT_EQ(checked.settingsFile->legend, "Linie 4");
  EXPECT_EQ(checked.settingsFile->cells, LineSetup);
  // The block goes out as the file holds it.
  ASSERT_TRUE(checked.settingsBlock);
  EXPECT_EQ(*checked.settingsBlock, LineSetup);
  ASSERT_TRUE(checked.catalogueEntry);
  EXPECT_EQ(checked.catalogueEntry->type, "TQ58-A");
  EXPECT_EQ(checked.catalogueEntry->tk, 5);
  EXPECT_EQ(checked.catalogueEntry->legend, "Linie 4");
  EXPECT_EQ(checked.catalogueEntry->date, "2024-03");

  // A recipe without files has nothing to check.
  CheckedRecipe none;
  EXPECT_FALSE(CheckRecipe(Recipe{}, &none));
  // Nothing may be left set for a step the recipe does not ask for; both optionals are empty and
  // the block count is 0.
  EXPECT_FALSE(none.settingsBlock || none.catalogueEntry || none.firmwareBlocks);
  // The result argument can be left out when just the verdict is wanted.
  EXPECT_FALSE(CheckRecipe(Full()));
}

TEST_F(StationCheckTest, EachFaultNamesItsFileAndLine) {
  const std::string good1 = DataRecord(0x0000, Counting(16));
  const std::string good2 = DataRecord(0x0010, Counting(16));
  std::string badSum = DataRecord(0x0020, Counting(16));
  // The last character belongs to the record's checksum. Swapping it for another hex digit, '0'
  // for '1' and any other for '0', surely changes the sum while length and format stay valid.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  struct Case {
    std::string what;
    // Runs when its case is reached, not when the table is built, so the files a case needs are
    // written just before its check.
    std::function<void(Recipe&)> change;
    std::string file;  // the file the fault names
    int line;
    std::string reason;  // a part of it
  };
  // Besides the faults, the table fixes which names pass: "firmware.hex" is refused, while
  // "tq58_crlf.HEX" gets as far as its second line, so upper and lower case do not matter in the
  // name.
  const std::vector<Case> cases = {
      {"a name that is no firmware file's",
       [&](Recipe& r) { r.firmware = folder.Write("firmware.hex", good1 + "\n" + EndRecord); },
       folder.File("firmware.hex"), 0, "not a firmware file"},
      {"a firmware file that is not there",
       [&](Recipe& r) { r.firmware = folder.File("TQ58_missing.hex"); },
       folder.File("TQ58_missing.hex"), 0, "cannot open"},
      {"a record with a wrong sum on line 3",
       [&](Recipe& r) {
         r.firmware = folder.Write("TQ58_sum.hex", good1 + "\n" + good2 + "\n" + badSum + "\n" +
                                                       EndRecord + "\n");
       },
       folder.File("TQ58_sum.hex"), 3, "crc checksum error"},
      {"a line that is no record, CR LF line ends",
       [&](Recipe& r) {
         r.firmware = folder.Write("tq58_crlf.HEX", good1 + "\r\nnonsense\r\n" + EndRecord);
       },
       folder.File("tq58_crlf.HEX"), 2, "bad record format"},
      {"a record longer than the reader's line, on line 2",
       [&](Recipe& r) {
         // The record is well formed, with 100 data bytes; its length alone is the fault.
         r.firmware = folder.Write("TQ58_long.hex", good1 + "\n" +
                                                        DataRecord(0x0040, Counting(100)) + "\n" +
                                                        EndRecord + "\n");
       },
       folder.File("TQ58_long.hex"), 2, "record length too short"},
      {"an empty firmware file",
       [&](Recipe& r) { r.firmware = folder.Write("TQ58_empty.hex", ""); },
       folder.File("TQ58_empty.hex"), 1, "bad record format"},
      {"a firmware file with nothing for the application area",
       [&](Recipe& r) {
         // The record itself reads without fault, but 0x3A00 puts no byte into the application
         // area. No single line is to blame, so the line is 0.
         r.firmware = folder.Write("TQ58_high.hex",
                                   DataRecord(0x3A00, Counting(16)) + "\n" + EndRecord + "\n");
       },
       folder.File("TQ58_high.hex"), 0, "no data for the application area"},
      {"a settings file that is not there",
       [&](Recipe& r) { r.settings = folder.File("gone.ini"); }, folder.File("gone.ini"), 0,
       "cannot read the settings file"},
      {"a catalogue that is not there",
       [&](Recipe& r) { r.catalogue = folder.File("gone.json"); }, folder.File("gone.json"), 0,
       "cannot read the ID catalogue"},
      {"a catalogue that is no JSON, on line 3",
       [&](Recipe& r) {
         // The stray comma stands on the third line, so this also proves that the position of the
         // JSON error is turned into a line number.
         r.catalogue = folder.Write("bad.json", "{\n  \"DATE\": \"2024\",\n  \"IDS\": [,]\n}\n");
       },
       folder.File("bad.json"), 3, "no JSON"},
      {"a catalogue without its list",
       [&](Recipe& r) { r.catalogue = folder.Write("nolist.json", R"({"DATE": "2024"})"); },
       folder.File("nolist.json"), 0, "no list \"IDS\""},
      {"an ID the catalogue does not hold", [&](Recipe& r) { r.id = 4661; }, catalogue, 0,
       "the ID 4661 is not in the catalogue"},
      // The steps' order: the firmware's fault before the settings'.
      {"two faults",
       [&](Recipe& r) {
         // Set first on purpose: the order of assignment must not matter, and CheckRecipe returns
         // one fault, the firmware's.
         r.settings = folder.File("gone.ini");
         r.firmware = folder.File("TQ58_missing.hex");
       },
       folder.File("TQ58_missing.hex"), 0, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the good recipe, so a change made by one does not reach the
    // next.
    Recipe recipe = Full();
    c.change(recipe);
    CheckedRecipe checked;
    const std::optional<RecipeFault> fault = CheckRecipe(recipe, &checked);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->file, c.file);
    EXPECT_EQ(fault->line, c.line) << Reason(*fault);
    EXPECT_NE(Reason(*fault).find(c.reason), std::string::npos) << Reason(*fault);
  }
}

// A settings file the editor would change before it goes out is the recipe's fault, with
// every field it changes: the station writes what its recipe says or nothing.
TEST_F(StationCheckTest, ASettingsValueTheEditorWouldChangeIsAFaultNamingEachField) {
  using Field = RecipeFault::Field;
  struct Case {
    std::string what;
    std::vector<std::pair<int, int>> cells;  // address, value, over the line's setup
    // In the order of the cell addresses, since the fields are compared one by one by index.
    std::vector<Field> expected;
  };
  // Words take two cells, high byte first: 26 and 27 set to 4 and 0 give 4 * 256 + 0 = 1024, one
  // above the limit, where LineSetup has 3 * 256 + 255 = 1023. RefStartMin differs from the rest:
  // 0 lies inside 0 to 1023, yet the editor would replace it, so this row alone expects a
  // correctedTo.
  const std::vector<Case> cases = {
      {"a window bound above 100 %", {{3, 144}}, {{"W1Min", 144, 0, 100, std::nullopt}}},
      {"hystereses below and above their range",
       {{9, 1}, {10, 244}, {11, 0}},
       {{"W1Hyst", 1, 4, 80, std::nullopt},
        {"W2Hyst", 244, 4, 80, std::nullopt},
        {"W3Hyst", 0, 4, 80, std::nullopt}}},
      {"a list value without an item", {{21, 9}}, {{"Zyklen", 9, 0, 6, std::nullopt}}},
      {"a word above its range", {{26, 4}, {27, 0}}, {{"DAC_Max", 1024, 0, 1023, std::nullopt}}},
      {"a switch-on minimum the editor corrects",
       {{19, 0}, {20, 0}},
       {{"RefStartMin", 0, 0, 1023, DefaultRefStartMin}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupCells cells = LineSetup;
    for (const auto& [address, value] : c.cells)
      cells[static_cast<std::size_t>(address)] = static_cast<std::uint8_t>(value);
    // Overwrites the good file under the same name, so Full() needs no change to pick up the
    // altered cells.
    folder.Write("line4.ini", SettingsText(cells));
    CheckedRecipe checked;
    const std::optional<RecipeFault> fault = CheckRecipe(Full(), &checked);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->file, settings);
    // Stops on a different count, because the loop below indexes both lists.
    ASSERT_EQ(fault->outOfRange.size(), c.expected.size());
    for (std::size_t n = 0; n < c.expected.size(); ++n) {
      const Field& got = fault->outOfRange[n];
      const Field& want = c.expected[n];
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.value, want.value) << want.name;
      EXPECT_EQ(got.min, want.min) << want.name;
      EXPECT_EQ(got.max, want.max) << want.name;
      EXPECT_EQ(got.correctedTo, want.correctedTo) << want.name;
    }
    // With a fault there is no block, so a caller has nothing to send to the device by mistake.
    EXPECT_FALSE(checked.settingsBlock);
  }
}

}  // namespace
}  // namespace tq58::test
