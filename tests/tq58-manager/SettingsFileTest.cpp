// Settings files: what a file's lines give on loading, what a save writes and keeps, and
// that a save either replaces the whole file or leaves it as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "state/SetupEditor.h"
#include "tq58/StrToInt.h"
#include "storage/IniText.h"
#include "state/SettingsFileWindow.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StrToIntTest, TakesWhatThePlatformTakes) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"0", 0},
      {"132", 132},
      {"-1", -1},
      {"+7", 7},
      {"  42", 42},
      {"007", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"42 ", std::nullopt},
      {"4 2", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"\t1", std::nullopt},
      {"--1", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << '"' << text << '"';
}

TEST(SettingsFileTest, WhatTheLinesGive) {
  // Each case: the section's lines, and one field of what loading gives.
  using Field = std::function<std::string(const SettingsFile&)>;
  const Field version = [](const SettingsFile& f) { return std::to_string(f.version); };
  const Field cell5 = [](const SettingsFile& f) { return std::to_string(f.cells[5]); };
  const Field hwid = [](const SettingsFile& f) { return f.hwid; };
  const Field legend = [](const SettingsFile& f) { return f.legend; };
  struct Case {
    std::string lines;
    Field field;
    std::string expected;
  };
  const Case cases[] = {
      {"Version=132", version, "132"},
      {"", version, "0"},
      {"Version=300", version, "44"},
      {"Version=-1", version, "255"},
      {"5=256", cell5, "0"},
      {"5=-1", cell5, "255"},
      {"5=", cell5, "0"},
      {"5=viel", cell5, "0"},
      {"5=0x2A", cell5, "42"},
      {"5 =  17  ", cell5, "17"},        // blanks around '=' and the value
      {"5=17 ; Kommentar", cell5, "0"},  // no comment after a value: not a number
      {"5=1\r\n5=2", cell5, "1"},        // the first of a key held twice
      {"; 5=9\r\n# 5=8", cell5, "0"},    // comment lines
      {"", hwid, ""},
      {"HWID=HW-ID?", hwid, "HW-ID?"},
      {"hwid=4660", hwid, "4660"},  // names without regard to case
      {"Legend=  Prüfstand 3  ", legend, "Prüfstand 3"},
      {"Legend=\"  mit Rand  \"", legend, "  mit Rand  "},
      {"Legend=\"", legend, "\""},
      {"Legend=Gr\xFC\xDF"
       "e, Stra\xDF"
       "e \x80 5",
       legend, "Grüße, Straße € 5"},  // Windows-1252
      {"LEGEND=a=b", legend, "a=b"},
  };
  for (const Case& c : cases) {
    const SettingsFile file = ParseSettingsFile("[settings]\r\n" + c.lines + "\r\n").value();
    EXPECT_EQ(c.field(file), c.expected) << c.lines;
  }
}

TEST(SettingsFileTest, OnlyTheSectionSettingsCounts) {
  const SettingsFile file =
      ParseSettingsFile(
          "5=1\n[andere]\n5=2\n[ Settings ]\nVersion=132\n[settings\n5=3\n[SETTINGS]\n6=4\n")
          .value();
  EXPECT_EQ(file.cells[5], 0);  // before any section, another section, a broken header
  EXPECT_EQ(file.cells[6], 4);  // a second "settings" section adds to the first
  EXPECT_EQ(file.version, 132);
}

// Bytes no technician would call a settings file, and files that are one although they lack
// keys or were written by an older tool.
TEST(SettingsFileTest, WhatIsNoSettingsFile) {
  // Bytes as a random generator gives them (every value, NULs among them).
  std::string random;
  for (std::uint32_t x = 12345, n = 0; n < 512; ++n) {
    x = x * 1103515245u + 12345u;
    random += static_cast<char>(x >> 16);
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<SettingsFileFault> fault;  // nullopt: a settings file
  };
  using enum SettingsFileFault;
  const Case cases[] = {
      {"JSON", R"({"settings": {"HWID": 4660, "0": 5}})", NoSection},
      {"random bytes", random, NotText},
      {"empty", "", NoSection},
      {"cut off in the header", "[sett", NoSection},
      {"another section only", "[Kunde]\r\n0=5\r\nLegend=x\r\n", NoSection},
      {"keys before any section", "0=5\r\n1=6\r\n", NoSection},
      {"the section in a comment", "; [settings]\r\n0=5\r\n", NoSection},
      {"a broken header", "[settings\r\n0=5\r\n", NoSection},
      {"zeros after a crash", std::string("[settings]\r\n0=5\r\n\0\0\0\0", 21), NotText},
      {"a control character", "[settings]\r\nLegend=a\x01z\r\n", NotText},
      {"UTF-16 without its mark", std::string("[\0s\0]\0", 6), NotText},
      {"UTF-16 of an odd length", std::string("\xFF\xFE[\0s\0]", 7), NotText},
      {"UTF-16 with half a pair", std::string("\xFF\xFE[\0s\0]\0\x00\xD8", 10), NotText},
      {"a PNG image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), NotText},
      // Settings files: keys missing load as their defaults.
      {"the section alone", "[settings]", std::nullopt},
      {"cut off after a key", "[settings]\r\nHWID=4660\r\n0=5\r\n1=1", std::nullopt},
      {"blanks and case in the header", "[ Settings ]\r\n0=5\r\n", std::nullopt},
      {"a legend in Windows-1252", "[settings]\r\n0=5\r\nLegend=M\xFCller \x80\r\n", std::nullopt},
      {"Windows-1252 behind a UTF-8 mark",
       "\xEF\xBB\xBF[settings]\r\n0=5\r\nLegend=M\xFCller \x80\r\n", std::nullopt},
      {"the old end-of-file mark", "[settings]\r\n0=5\r\n\x1A", std::nullopt},
      {"tab, form feed", "[settings]\r\n0=\t5\r\n\f\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsFileFault fault = Unreadable;
    const std::optional<SettingsFile> file = ParseSettingsFile(c.bytes, &fault);
    EXPECT_EQ(file.has_value(), !c.fault.has_value());
    if (c.fault) {
      EXPECT_EQ(fault, *c.fault);
    } else if (file) {
      EXPECT_EQ(file->cells[0], std::string_view(c.what) == "the section alone" ? 0 : 5);
      EXPECT_EQ(file->cells[2], 0);
    }
  }
  EXPECT_EQ(ParseSettingsFile("[settings]\r\nLegend=M\xFCller \x80\r\n")->legend, "Müller €");
}

// A text in UTF-16 as Windows editors save it, with its byte order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const auto high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

class SettingsWindowTest : public AppFixture {
 protected:
  const TempDir folder;
  const std::string path = folder.File("geraet.ini");
};

TEST_F(SettingsWindowTest, ANewFileHoldsTheKeysInOrder) {
  for (std::size_t n = 0; n < 32; ++n) app.DeviceImage[n] = static_cast<std::uint8_t>(n * 8);
  app.form.edComment.setText("Linie 2");
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  std::string expected = "[settings]\r\nHWID=HW-ID?\r\nVersion=132\r\n";
  for (int n = 0; n < 32; ++n) expected += std::to_string(n) + "=" + std::to_string(n * 8) + "\r\n";
  expected += "Legend=Linie 2\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_TRUE(Log().empty());
}

TEST_F(SettingsWindowTest, LoadingShowsTheFileAndItsVersion) {
  WriteBytes(path,
             "[settings]\r\nHWID=4660\r\nVersion=132\r\n0=6\r\n3=15\r\n9=2\r\n13=99\r\n19=1\r\n"
             "20=44\r\nLegend=Kunde A\r\n");
  app.form.Memo1.setColour(Colour::Yellow);
  host.files = {path};
  bbLoadClick(app);
  EXPECT_THAT(Log(), ElementsAre("Datei: V1.32"));
  EXPECT_EQ(app.form.Memo1.colour(), Colour::Window);
  EXPECT_EQ(app.form.lblHWID.caption(), "4660");
  EXPECT_EQ(app.form.edComment.text(), "Kunde A");
  EXPECT_EQ(app.DeviceImage[13], 99);          // every cell, also those no control shows
  EXPECT_EQ(app.DeviceImage[9], 2);            // the image as the file has it...
  EXPECT_EQ(app.form.udW1Hyst.position(), 4);  // ...the editor as it can show it
  EXPECT_EQ(app.form.cbOutTyp.itemIndex(), 2);
  EXPECT_EQ(app.form.cbOutputNONC.itemIndex(), 1);
  EXPECT_EQ(app.form.udW1Min.position(), 15);
  EXPECT_EQ(app.form.udRefStartMin.position(), 300);
  EXPECT_TRUE(ftd.writes.empty());  // the device is untouched
}

TEST_F(SettingsWindowTest, ALoadWithoutVersionOrWithAWrongOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"[settings]\r\n0=1\r\n", "Datei: V0.00"},
      {"[settings]\r\nVersion=300\r\n", "Datei: V0.44"},
  };
  for (const auto& [text, line] : cases) {
    app.form.Memo1.Clear();
    WriteBytes(path, text);
    EXPECT_TRUE(LoadSettingsFile(app, path).ok());
    EXPECT_EQ(Log().front(), line);
  }
}

TEST_F(SettingsWindowTest, CancelledDialogs) {
  app.Log("vorher");
  app.form.udW1Max.setPosition(77);
  bbLoadClick(app);
  bbSaveClick(app);
  EXPECT_THAT(Log(), ElementsAre("vorher"));
  EXPECT_EQ(app.DeviceImage[4], 77);  // the save's set_var ran before its dialog
  EXPECT_TRUE(folder.Names().empty());
}

TEST_F(SettingsWindowTest, WhatASaveWritesLoadsBackTheSame) {
  const std::string legends[] = {
      "Standardwerte",    "",           "  Rand  ",  "\"zitiert\"", "\"",
      "; kein Kommentar", "[settings]", "Grüße € ☃", "a=b",         "zwei\nZeilen"};
  for (const std::string& legend : legends) {
    for (std::size_t n = 0; n < 32; ++n)
      app.DeviceImage[n] = static_cast<std::uint8_t>(255 - n * 3);
    app.form.edComment.setText(legend);
    app.form.lblHWID.setCaption("HW-ID?");
    ASSERT_TRUE(SaveSettingsFile(app, path).ok());
    const std::optional<SettingsFile> file = ReadSettingsFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->legend, legend == "zwei\nZeilen" ? "zwei Zeilen" : legend);
    EXPECT_EQ(file->hwid, "HW-ID?");
    EXPECT_EQ(file->version, 132);
    for (std::size_t n = 0; n < 32; ++n) EXPECT_EQ(file->cells[n], app.DeviceImage[n]) << n;
  }
}

TEST_F(SettingsWindowTest, SavingIntoAFileKeepsItsOtherLines) {
  const std::string before =
      "; Anlage 7, Linie 2\r\n"
      "[Kunde]\r\n"
      "Name = Müller\r\n"
      "\r\n"
      "[Settings]\r\n"
      "legend = alt\r\n"
      "Bemerkung=bitte nicht ändern\r\n"
      "5=1\r\n"
      "[Ende]\r\n"
      "x=1";
  WriteBytes(path, before);
  app.form.edComment.setText("erste");
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  app.form.edComment.setText("zweite");
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());

  const std::string after = ReadBytes(path);
  std::vector<std::string> lines;
  std::istringstream s(after);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 10u + 33u);  // the 33 missing keys added to the section
  EXPECT_EQ(lines[0], "; Anlage 7, Linie 2\r");
  EXPECT_EQ(lines[2], "Name = Müller\r");
  EXPECT_EQ(lines[5], "legend = zweite\r");  // the key's own line, spelling and blanks
  EXPECT_EQ(lines[6], "Bemerkung=bitte nicht ändern\r");
  EXPECT_EQ(lines[7], "5=" + std::to_string(app.DeviceImage[5]) + "\r");
  EXPECT_EQ(lines[8], "HWID=HW-ID?\r");  // after the section's last key
  EXPECT_EQ(lines[9], "Version=132\r");
  EXPECT_EQ(lines[lines.size() - 2], "[Ende]\r");
  EXPECT_EQ(lines.back(), "x=1");
  EXPECT_EQ(after.substr(after.size() - 5), "\r\nx=1");  // still without a line break
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Legend=zweite\r"), 0);
  EXPECT_EQ(ReadSettingsFile(path)->legend, "zweite");
}

// A settings file kept elsewhere and linked into the folder the technician works in: the save
// goes to the file, and the link stays a link.
TEST_F(SettingsWindowTest, SavingThroughALinkWritesTheFileItPointsTo) {
  const std::string real = folder.Write("ablage/linie2.ini", "[Kunde]\r\nName=Müller\r\n");
  fs::create_symlink(real, path);
  app.form.edComment.setText("verlinkt");
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_THAT(ReadBytes(real), HasSubstr("Name=Müller\r\n"));
  EXPECT_EQ(ReadSettingsFile(real)->legend, "verlinkt");
  EXPECT_EQ(folder.Names().size(), 2u);  // the link and the folder: no temporary file left
}

TEST_F(SettingsWindowTest, AWindowsFileKeepsItsCodePage) {
  // Written by the Windows tool: umlauts in another section, in Windows-1252.
  const std::string notiz = "[Notiz]\r\nText=F\xFCr Herrn M\xFCller \x80 5\r\n";
  struct Case {
    const char* legend;
    std::string others;  // the file's other lines
    std::string bytes;   // the legend as the file then holds it
    bool utf8;           // the whole file became UTF-8
  } const cases[] = {
      {"Grüße", notiz, "Legend=Gr\xFC\xDF" "e\r\n", false},
      {"€ ‰ Ÿ", notiz, "Legend=\x80 \x89 \x9F\r\n", false},
      {"Ã¼", notiz, "Legend=\xC3\xBC\r\n", false},
      {"Schnee ☃", notiz, "Legend=Schnee ☃\r\n", true},
      // The code page's bytes of this legend, alone in the file, would read as UTF-8 ("ü").
      {"Ã¼", "", "Legend=Ã¼\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    WriteBytes(path, "[settings]\r\nLegend=Gr\xFC\xDF" "e\r\n" + c.others);
    app.form.Memo1.Clear();
    app.form.edComment.setText(c.legend);
    ASSERT_TRUE(SaveSettingsFile(app, path).ok());
    const std::string saved = ReadBytes(path);
    EXPECT_THAT(saved, HasSubstr(c.bytes));
    if (!c.others.empty()) {
      EXPECT_THAT(saved,
                  HasSubstr(c.utf8 ? std::string("Text=Für Herrn Müller € 5\r\n") : c.others));
    }
    EXPECT_EQ(ReadSettingsFile(path)->legend, c.legend);
    if (c.utf8) {
      EXPECT_THAT(Log(), ElementsAre("Die Datei " + path +
                                     " wurde als UTF-8 gespeichert: nicht jedes Zeichen passt in "
                                     "Windows-1252."));
    } else {
      EXPECT_TRUE(Log().empty());
    }
  }
  // A new file, and one that is UTF-8 already, are UTF-8.
  fs::remove(path);
  app.form.edComment.setText("Grüße");
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  EXPECT_THAT(ReadBytes(path), HasSubstr("Legend=Grüße\r\n"));
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  EXPECT_THAT(ReadBytes(path), HasSubstr("Legend=Grüße\r\n"));
}

TEST_F(SettingsWindowTest, AUtf16FileIsReadAndASaveKeepsItsEncoding) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    WriteBytes(
        path, Utf16(u"[settings]\r\nHWID=4660\r\nVersion=132\r\n4=83\r\n13=99\r\n19=1\r\n20=144\r\n"
                    u"Legend=Grüße ☃ \U0001D11E\r\n[Notiz]\r\nText=Müller\r\n",
                    bigEndian));
    app.form.Memo1.Clear();
    host.files = {path};
    bbLoadClick(app);
    EXPECT_THAT(Log(), ElementsAre("Datei: V1.32"));
    EXPECT_EQ(app.form.lblHWID.caption(), "4660");
    EXPECT_EQ(app.DeviceImage[13], 99);
    EXPECT_EQ(app.form.udW1Max.position(), 83);
    EXPECT_EQ(app.form.edComment.text(), "Grüße ☃ \U0001D11E");

    app.form.edComment.setText("Prüfstand € 5");
    app.form.udW1Max.setPosition(77);
    app.form.Memo1.Clear();
    host.files = {path};
    bbSaveClick(app);
    EXPECT_TRUE(Log().empty());  // nothing had to change its encoding
    const std::string saved = ReadBytes(path);
    EXPECT_EQ(saved.substr(0, 2), bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    EXPECT_THAT(saved, HasSubstr(Utf16(u"Legend=Prüfstand € 5\r\n", bigEndian).substr(2)));
    EXPECT_THAT(saved, HasSubstr(Utf16(u"4=77\r\n", bigEndian).substr(2)));
    EXPECT_THAT(saved, HasSubstr(Utf16(u"[Notiz]\r\nText=Müller\r\n", bigEndian).substr(2)));
    const std::optional<SettingsFile> file = ReadSettingsFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->legend, "Prüfstand € 5");
    EXPECT_EQ(file->cells[4], 77);
  }
}

// Loading what is no settings file says so and leaves the window as it was; saving does not
// write over bytes that are not text.
TEST_F(SettingsWindowTest, WhatIsNoSettingsFileIsNotLoadedNorSavedInto) {
  app.form.edComment.setText("vorher");
  app.form.lblHWID.setCaption("4660");
  app.form.udW1Max.setPosition(77);
  set_var(app);
  const auto image = app.DeviceImage;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"settings": {"0": 5}})", "sie enthält keinen Abschnitt [settings]"},
      {std::string("[settings]\r\n4=90\r\n\0\0\0\0", 20), "sie ist keine Textdatei"},
  };
  for (const auto& [bytes, reason] : cases) {
    SCOPED_TRACE(reason);
    WriteBytes(path, bytes);
    app.form.Memo1.Clear();
    host.beeps.clear();
    host.files = {path};
    bbLoadClick(app);
    EXPECT_THAT(Log(), ElementsAre("FEHLER: Datei " + path + " ist keine Einstellungsdatei (" +
                                   reason + "), es wurde nichts geladen !"));
    EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_EQ(app.DeviceImage, image);
    EXPECT_EQ(app.form.udW1Max.position(), 77);
    EXPECT_EQ(app.form.edComment.text(), "vorher");
    EXPECT_EQ(app.form.lblHWID.caption(), "4660");
  }
  // The bytes that are not text stay; text without the section gets it.
  app.form.Memo1.Clear();
  host.files = {path};
  bbSaveClick(app);
  EXPECT_THAT(Log(), ElementsAre("FEHLER: Datei " + path +
                                 " wurde NICHT gespeichert (sie ist keine Textdatei) !"));
  EXPECT_EQ(ReadBytes(path), cases[1].first);
  WriteBytes(path, cases[0].first);
  ASSERT_TRUE(SaveSettingsFile(app, path).ok());
  EXPECT_THAT(ReadBytes(path), HasSubstr(cases[0].first));
  EXPECT_EQ(ReadSettingsFile(path)->legend, "vorher");
}

TEST_F(SettingsWindowTest, AFailedSaveOrLoadIsShownAndChangesNothing) {
  const std::string old = "[settings]\r\nLegend=alt\r\n";
  WriteBytes(path, old);
  const std::string folderPath = folder.File("ordner");
  fs::create_directory(folderPath);
  app.form.edComment.setText("neu");
  app.form.lblHWID.setCaption("4660");
  app.form.udW1Max.setPosition(77);
  set_var(app);
  const auto image = app.DeviceImage;

  // A folder in the file's place, a file that cannot be read (even by root): saving into
  // it or loading it.
  const std::string unreadable[] = {folderPath, "/proc/self/mem"};
  for (const std::string& target : unreadable) {
    SCOPED_TRACE(target);
    app.form.Memo1.Clear();
    host.beeps.clear();
    host.files = {target};
    bbSaveClick(app);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_THAT(Log()[0], HasSubstr("FEHLER: Datei " + target + " wurde NICHT gespeichert ("));
    EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONWARNING});

    app.form.Memo1.Clear();
    host.files = {target};
    bbLoadClick(app);
    EXPECT_THAT(Log(), ElementsAre("FEHLER: Datei " + target +
                                   " kann nicht gelesen werden, es wurde nichts geladen !"));
    EXPECT_EQ(host.beeps.size(), 2u);
    EXPECT_EQ(app.DeviceImage, image);
    EXPECT_EQ(app.form.udW1Max.position(), 77);
    EXPECT_EQ(app.form.edComment.text(), "neu");
    EXPECT_EQ(app.form.lblHWID.caption(), "4660");
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_TRUE(fs::is_directory(folderPath));
}

TEST_F(SettingsWindowTest, AFailedSaveLeavesTheOldFileWhole) {
  const std::string old = "[settings]\r\nLegend=alt\r\n";
  WriteBytes(path, old);
  const std::string folderPath = folder.File("ordner.ini");
  fs::create_directory(folderPath);
  app.form.edComment.setText(std::string(4000, 'x'));  // more than the disk takes below

  struct Case {
    const char* what;
    std::string target;
    std::function<void()> before, after;
  };
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit full{64, limit.rlim_max};
  const Case cases[] = {
      {"the target is a folder", folderPath, [] {}, [] {}},
      // Writes beyond 64 bytes fail as on a full disk (the signal that would end the
      // program is ignored, so that the write reports it).
      {"the disk is full", path,
       [&] {
         std::signal(SIGXFSZ, SIG_IGN);
         setrlimit(RLIMIT_FSIZE, &full);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &limit);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
  };
  for (const Case& c : cases) {
    c.before();
    const Outcome outcome = SaveSettingsFile(app, c.target);
    c.after();
    EXPECT_TRUE(outcome.failed()) << c.what;
    EXPECT_FALSE(outcome.logged()) << c.what;
    EXPECT_EQ(ReadBytes(path), old) << c.what;
    EXPECT_TRUE(fs::is_directory(folderPath)) << c.what;
    EXPECT_THAT(folder.Names(), ::testing::UnorderedElementsAre("geraet.ini", "ordner.ini"))
        << c.what;
  }
  EXPECT_TRUE(Log().empty());
}

TEST(IniTextTest, AValueWrittenIsTheValueRead) {
  // Files of odd layout: each key written reads back, and no line but the key's changes.
  const std::string texts[] = {
      "",
      "x=1",
      "[settings]",
      "[settings]\rHWID=1\r",
      "[\n\n  settings ] rest\nHWID=1\n",  // a header whose name is on the next line
      "[settings\nHWID=alt\n",             // a broken header begins no section
      "[settings]\nHWID=alt\n[andere]\n[settings]\nHWID=zweite\n",
      "[andere]\nHWID=fremd\n[",  // a header without a name at the end
      "\xEF\xBB\xBF[SETTINGS]\n  hwid  =  alt  \n",
      "[settings]\n=ohne Schlüssel\nHWID\n;HWID=kommentar\n",
  };
  for (const std::string& text : texts) {
    IniText file = DecodeIniBytes(text).value();
    WriteIniKeys(file, "settings", {{"HWID", "neu"}, {"Legend", " \"x\" "}});
    const IniText again = DecodeIniBytes(EncodeIniText(file)).value();
    const IniReader ini(again);
    EXPECT_EQ(ini.Read("settings", "HWID"), "neu") << text;
    EXPECT_EQ(ini.Read("settings", "Legend"), " \"x\" ") << text;
    EXPECT_EQ(again.byteOrderMark, text.rfind("\xEF\xBB\xBF", 0) == 0) << text;
  }
}

TEST(IniTextTest, AUtf16FilesMarkTwiceIsNoPartOfItsText) {
  // Read as SimpleIni reads it (a mark at the start of the text skipped), written where it is
  // read: the key is changed in place, not added in a second section that reading never sees.
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    IniText file = DecodeIniBytes(Utf16(u"\uFEFF[settings]\r\nHWID=alt\r\n", bigEndian)).value();
    WriteIniKeys(file, "settings", {{"HWID", "neu"}});
    const IniText again = DecodeIniBytes(EncodeIniText(file)).value();
    EXPECT_EQ(IniReader(again).Read("settings", "HWID"), "neu");
    EXPECT_EQ(again.text, "[settings]\r\nHWID=neu\r\n");
    EXPECT_EQ(again.encoding, bigEndian ? IniEncoding::Utf16BE : IniEncoding::Utf16LE);
  }
}

}  // namespace
}  // namespace tq58::test
