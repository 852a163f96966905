// File names with umlauts on Windows, under wine: every file the program reads or writes by a
// name it was given as UTF-8 text (a settings file, a backup, a firmware file, a recipe and the
// files it names, a message catalogue in the program's folder) is found under that name, and
// nothing is lost on the way (a settings file keeps its other lines).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "tq58/Firmware.h"
#include "tq58/Gettext.h"
#include "tq58/Utf8Path.h"
#include "session/Session.h"
#include "station/Recipe.h"
#include "storage/AtomicFile.h"
#include "storage/Backups.h"
#include "storage/Files.h"
#include "storage/SettingsFile.h"
#include "support/HexFiles.h"
#include "support/MoWriter.h"
#include "support/TempDir.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;

// A folder whose name the system's code page cannot spell byte for byte, under a test folder.
class UmlautFolder {
 public:
  UmlautFolder() : folder_(temp_.path() / PathFromUtf8("Prüfplatz Jürgen")) {
    fs::create_directories(folder_);
  }
  // The UTF-8 name of a file in it, as the program is given one.
  std::string Name(const std::string& utf8) const { return Utf8FromPath(folder_ / PathFromUtf8(utf8)); }
  std::string Write(const std::string& utf8, const std::string& bytes) const {
    const fs::path file = folder_ / PathFromUtf8(utf8);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return Utf8FromPath(file);
  }
  const fs::path& path() const { return folder_; }

 private:
  test::TempDir temp_;
  fs::path folder_;
};

TEST(UmlautNamesTest, ASettingsFileIsSavedReadAndKeepsItsOtherLines) {
  const UmlautFolder dir;
  const std::string file =
      dir.Write("Einstellung für Linie 4.ini", "[Prüfung]\r\nPrüfer=Jürgen\r\n");
  SettingsFile values;
  values.cells[4] = 90;
  values.legend = "Linie 4";
  bool codePageLost = false;
  const Outcome saved = SaveSettings(Catalogue(), values, file, codePageLost);
  ASSERT_TRUE(saved.ok()) << saved.reason();

  const std::optional<std::string> bytes = ReadWholeFile(file);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find("Prüfer=Jürgen"), std::string::npos) << *bytes;
  const std::optional<SettingsFile> read = ReadSettingsFile(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->cells[4], 90);
  EXPECT_EQ(read->legend, "Linie 4");
}

TEST(UmlautNamesTest, ANewFileIsCreatedOnceAndABackupIsListedUnderItsName) {
  const UmlautFolder dir;
  const std::string file = dir.Name("Sicherung ä.ini");
  std::string error;
  EXPECT_EQ(CreateNewFile(file, "eins", error), NewFile::Written) << error;
  EXPECT_EQ(CreateNewFile(file, "zwei", error), NewFile::Taken) << error;
  EXPECT_EQ(ReadWholeFile(file), "eins");

  const BackupStore store(dir.path() / PathFromUtf8("Sicherungen für Jürgen"));
  const std::optional<fs::path> saved = store.Save(4660, SettingsFile{}, error);
  ASSERT_TRUE(saved.has_value()) << error;
  const std::vector<BackupEntry> entries = store.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].file, *saved);
  EXPECT_TRUE(ReadSettingsFile(Utf8FromPath(entries[0].file)).has_value());
}

TEST(UmlautNamesTest, AFirmwareFileAndARecipeWithTheFilesItNamesAreRead) {
  const UmlautFolder dir;
  const std::string hex = test::DataRecord(0x0000, test::Counting(64)) + "\n" + test::EndRecord + "\n";
  const std::string firmware = dir.Write("Stände/TQ58_V14.hex", hex);
  EXPECT_TRUE(IsFirmwareFileName(firmware));
  MemoryRegion region;
  EXPECT_EQ(ReadApplicationImage(firmware, region, nullptr), ImageRead::Ok);

  // A setup the station writes as it stands: every field inside the editor's range.
  const int cells[32] = {1, 10, 12, 40, 90, 20, 80, 10, 90, 8, 8, 8, 0, 0, 0, 20,
                         40, 10, 5, 1, 144, 2, 0, 0, 0, 0, 3, 255, 0, 100, 0, 0};
  std::string ini = "[settings]\r\n";
  for (int n = 0; n < 32; ++n) ini += std::to_string(n) + "=" + std::to_string(cells[n]) + "\r\n";
  dir.Write("Stände/Einstellung für Linie 4.ini", ini);
  const std::string recipeFile = dir.Write(
      "Stände/Linie 4 – Jürgen.toml",
      "firmware = \"TQ58_V14.hex\"\nfirmware_version = \"1.4\"\n"
      "settings = \"Einstellung für Linie 4.ini\"\n");
  const std::variant<Recipe, RecipeFault> read = ReadRecipe(PathFromUtf8(recipeFile));
  ASSERT_TRUE(std::holds_alternative<Recipe>(read)) << FaultText(std::get<RecipeFault>(read));
  CheckedRecipe checked;
  const std::optional<RecipeFault> fault = CheckRecipe(std::get<Recipe>(read), &checked);
  EXPECT_FALSE(fault.has_value()) << FaultText(*fault);
  ASSERT_TRUE(checked.settingsBlock.has_value());
  EXPECT_EQ((*checked.settingsBlock)[4], 90);
  EXPECT_EQ(checked.firmwareBlocks, 1);
}

// A program unpacked under a user's folder with an umlaut finds the catalogue beside it.
TEST(UmlautNamesTest, AMessageCatalogueInAFolderWithUmlautsIsFound) {
  const UmlautFolder dir;
  dir.Write("locale/xx/LC_MESSAGES/tq58.mo", test::WriteMo({{"Gerät", "Device (xx)"}}).bytes);
  Catalogue catalogue(FindCatalogue({dir.path() / "locale"}));
  catalogue.UseLanguage("xx");
  EXPECT_TRUE(catalogue.loaded());
  EXPECT_EQ(catalogue.Lookup("Gerät"), "Device (xx)");
}

}  // namespace
}  // namespace tq58
