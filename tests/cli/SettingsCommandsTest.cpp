// tq58ctl send, save and id against the simulated bench, in-process; and preferences of the
// wrong type in the platform's store.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../support/ScriptedHost.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "tq58ctl/Ctl.h"
#include "state/WindowSession.h"
#include "state/Preferences.h"
#include "storage/SettingsFile.h"
#include "storage/qt/QtPreferences.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Values the editor shows as they are, so that the device gets exactly these.
const std::string SettingsText =
    "[settings]\r\nHWID=4660\r\nVersion=132\r\n0=5\r\n1=20\r\n2=7\r\n3=17\r\n4=83\r\n5=21\r\n"
    "6=79\r\n7=25\r\n8=75\r\n9=30\r\n10=31\r\n11=32\r\n15=40\r\n16=20\r\n17=2\r\n18=9\r\n"
    "19=1\r\n20=144\r\n21=3\r\n25=100\r\n26=3\r\n27=200\r\n29=50\r\nLegend=vom Band\r\n";

// Version=132 in the file shows up as V1.32. The Send/Read pairs sample cells 0, 4, 20 and 27 of
// SettingsText (5, 83, 144, 200). IsSupersetOf ignores order and tolerates further lines, so this
// test fixes which values come back but not their sequence.
TEST(SettingsCommandsTest, SendTransfersTheFileWithReadBack) {
  const test::TempDir folder;
  const std::string file = folder.Write("band.ini", SettingsText);
  // InGerman is needed because the expected lines are the German texts. --yes answers the
  // confirmation, which would otherwise be refused for want of an answer, and --trace brings the
  // Send/Read lines.
  const CtlRun run = Ctl(InGerman(Simulated({"--yes", "--trace", "send", file})));
  EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
  // The read-back of the verification, cell by cell: the file's values.
  EXPECT_THAT(run.OutLines(),
              IsSupersetOf({std::string("Datei: V1.32"), std::string("Send:5 - Read:5"),
                            std::string("Send:83 - Read:83"), std::string("Send:144 - Read:144"),
                            std::string("Send:200 - Read:200"),
                            std::string("Die Einstellungen wurden übertragen!")}));
}

TEST(SettingsCommandsTest, ASwitchOnMinimumTheEditorCorrectsIsSaidAndSentCorrected) {
  const test::TempDir folder;
  std::string text = SettingsText;
  text.replace(text.find("19=1\r\n20=144"), 14, "19=0\r\n20=0");
  const std::string file = folder.Write("zero.ini", text);
  const CtlRun run = Ctl(InGerman(Simulated({"--yes", "--trace", "send", file})));
  // ASSERT rather than EXPECT: the iterator searches below only make sense on the output of a
  // transfer that went through.
  ASSERT_EQ(run.status, ExitOk) << run.out << run.err;
  const std::vector<std::string> lines = run.OutLines();
  const auto version = std::find(lines.begin(), lines.end(), "Datei: V1.32");
  const auto corrected = std::find(lines.begin(), lines.end(),
                                   "Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !");
  ASSERT_NE(corrected, lines.end()) << run.out;
  // This also covers a missing version line: version would then be end(), which is not less than
  // corrected.
  EXPECT_LT(version, corrected);
  // 400 goes out, as the editor shows a switch-on minimum of 0; the log is cleared for the
  // read-back's trace, cell by cell from cell 0.
  const auto sent = std::find(lines.begin(), lines.end(), "Send:5 - Read:5");
  ASSERT_NE(sent, lines.end()) << run.out;
  // With one line per cell starting at cell 0, the offset from sent is the cell number. Cells 19
  // and 20 hold the high and low byte of the switch-on minimum: 1 * 256 + 144 = 400.
  EXPECT_EQ(*(sent + 19), "Send:1 - Read:1");
  EXPECT_EQ(*(sent + 20), "Send:144 - Read:144");
}

// The status tells two kinds of failure apart: ExitUsage when the settings file cannot be read, be
// it missing or a folder, and ExitFailed when the file is fine but the confirmation is refused or
// the transfer goes wrong.
TEST(SettingsCommandsTest, SendThatCannotGoAhead) {
  const test::TempDir folder;
  const std::string file = folder.Write("band.ini", SettingsText);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"send", file}, ExitFailed, "refused"},  // nobody to answer the confirmation
      {{"send", folder.File("fehlt.ini")}, ExitUsage, "cannot read"},
      {{"send", folder.path().string()}, ExitUsage, "cannot read"},
      {{"--fault", "stuck-cell=3:1", "--yes", "send", file}, ExitFailed, ""},
  };
  for (const Case& c : cases) {
    const CtlRun run = Ctl(Simulated(c.args));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // An empty err is found in every string, so the stuck-cell case asks nothing of the error
    // stream and rests on its status.
    EXPECT_THAT(run.err, HasSubstr(c.err));
    EXPECT_THAT(run.out, Not(HasSubstr("Die Einstellungen wurden übertragen!")));
  }
}

// A file written by hand or by an older tool can hold values the editor cannot show: each is
// named before the device is touched, with what it goes out as, and the device gets exactly that.
TEST(SettingsCommandsTest, SendNamesTheValuesTheEditorBringsIntoRange) {
  const test::TempDir folder;
  std::string text = SettingsText;
  // The line breaks on both sides pin each search to a whole line: key 9 cannot match the end of
  // key 19 or 29, and a value of 3 cannot match the start of a longer number. The replacements put
  // the breaks back, so the neighbouring lines stay intact.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\r\n9=30\r\n", "\r\n9=2\r\n"},
                                 {"\r\n21=3\r\n", "\r\n21=9\r\n"},
                                 {"\r\n26=3\r\n", "\r\n26=200\r\n"}}) {
    // Stops the test if SettingsText no longer holds the line; replace() would otherwise be given
    // npos and throw.
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
  const std::string file = folder.Write("alt.ini", text);
  const CtlRun run = Ctl(InGerman(Simulated({"--yes", "--trace", "send", file})));
  EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
  // DAC_Max is spread over two cells, high byte first: 26 is now 200 and 27 was 200 already, so
  // the value named is 200 * 256 + 200 = 51400. W1Hyst and Zyklen are the single cells 9 and 21.
  // An out-of-range number and a list index without an entry are worded differently.
  EXPECT_THAT(run.ErrLines(),
              IsSupersetOf({"tq58ctl: " + file + ": W1Hyst 2 liegt außerhalb von 4 bis 80; gesendet als 4",
                            "tq58ctl: " + file + ": Zyklen 9 hat keinen Eintrag; gesendet als 255",
                            "tq58ctl: " + file +
                                ": DAC_Max 51400 liegt außerhalb von 0 bis 1023; gesendet als 0"}));
  EXPECT_THAT(run.OutLines(), IsSupersetOf({std::string("Send:4 - Read:4"),
                                            std::string("Send:255 - Read:255")}));
  // A file the editor holds as it is names nothing.
  const CtlRun clean = Ctl(Simulated({"diff", folder.Write("band.ini", SettingsText)}));
  // This run is not in German, so the phrase that must be absent is the English one, "sent as",
  // where the run above says "gesendet als".
  EXPECT_EQ(clean.status, ExitOk) << clean.err;
  EXPECT_THAT(clean.err, Not(HasSubstr("sent as")));
}

// The saved file is checked by reading it back with ReadSettingsFile, then against a second run
// that prints the device's cells as JSON. The comparison relies on the simulated device starting
// with the same cells in both runs.
TEST(SettingsCommandsTest, SaveWritesTheDevicesSetup) {
  const test::TempDir folder;
  const std::string file = folder.File("geraet.ini");
  const CtlRun run = Ctl(Simulated({"save", file}));
  ASSERT_EQ(run.status, ExitOk) << run.out << run.err;
  const std::optional<SettingsFile> saved = ReadSettingsFile(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->hwid, "4660");
  EXPECT_EQ(saved->version, 132);
  EXPECT_EQ(saved->legend, "Standardwerte");

  // The same device as read --json shows it.
  const CtlRun read = Ctl(Simulated({"read", "--json"}));
  ASSERT_EQ(read.status, ExitOk);
  // The pointer owns the whole parsed tree; cells and its items point into it and must not be used
  // after json is gone.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(read.out.c_str()), cJSON_Delete);
  const cJSON* cells = cJSON_GetObjectItemCaseSensitive(json.get(), "cells");
  // Must be an ASSERT, because the loop dereferences 32 items. Output that does not parse, or has
  // no "cells", gives a size of 0 and ends the test here instead of at a null pointer.
  ASSERT_EQ(cJSON_GetArraySize(cells), 32);
  for (int n = 0; n < 32; ++n)
    EXPECT_EQ(saved->cells[static_cast<std::size_t>(n)], cJSON_GetArrayItem(cells, n)->valueint)
        << n;

  const CtlRun failed = Ctl(Simulated({"save", folder.path().string()}));
  EXPECT_EQ(failed.status, ExitUsage);
  EXPECT_THAT(failed.err, HasSubstr("it is a folder"));
}

// A file's own legend stays; --legend gives a new one; a new file gets the window's first.
TEST(SettingsCommandsTest, SaveKeepsTheFilesLegendOrTakesTheOneGiven) {
  const std::u16string utf16 = u"[settings]\r\nLegend=Kunde Müller\r\n";
  // The byte order mark for little-endian UTF-16. The loop below has to match it by putting the
  // low byte first: ü is U+00FC and becomes FC 00.
  std::string utf16Bytes = "\xFF\xFE";
  for (const char16_t u : utf16) {
    utf16Bytes += static_cast<char>(u & 0xFF);
    utf16Bytes += static_cast<char>(u >> 8);
  }
  struct Case {
    std::optional<std::string> before;  // nullopt: a new file
    std::vector<std::string> legend;    // the option, if any
    std::string expected;
  };
  // The cases separate a legend that is empty from one that is missing: "Legend=" in the file and
  // --legend "" both give an empty legend, while no legend at all gives "Standardwerte". Section
  // and key match in any case and with blanks around the equals sign, but a Legend in a section
  // other than [settings] does not count.
  const Case cases[] = {
      {std::nullopt, {}, "Standardwerte"},
      {std::nullopt, {"--legend", "Linie 4 – Nacht"}, "Linie 4 – Nacht"},
      {"[settings]\r\nLegend=Kunde Müller\r\n0=1\r\n", {}, "Kunde Müller"},
      {"[Settings]\r\nlegend = Kunde Müller\r\n", {}, "Kunde Müller"},
      {"[settings]\r\nLegend=Kunde Müller\r\n", {"--legend", "neu"}, "neu"},
      {"[settings]\r\nLegend=Kunde Müller\r\n", {"--legend", ""}, ""},
      {"[settings]\r\nLegend=\r\n", {}, ""},
      {"[Kunde]\r\nLegend=fremd\r\n", {}, "Standardwerte"},
      {utf16Bytes, {}, "Kunde Müller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.value_or("(new)") + ::testing::PrintToString(c.legend));
    // A fresh folder for each case, so that no file from the case before is there when before is
    // nullopt.
    const test::TempDir folder;
    const std::string file = folder.File("geraet.ini");
    if (c.before) folder.Write("geraet.ini", *c.before);
    std::vector<std::string> args{"save", file};
    args.insert(args.end(), c.legend.begin(), c.legend.end());
    const CtlRun run = Ctl(Simulated(args));
    ASSERT_EQ(run.status, ExitOk) << run.out << run.err;
    const std::optional<SettingsFile> saved = ReadSettingsFile(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->legend, c.expected);
    // None of the prepared files has an HWID, so this value can only have come with the device's
    // setup; the legend is what survives from the old file.
    EXPECT_EQ(saved->hwid, "4660");
    // True for the last case only; an empty optional compares unequal to any string. The file is
    // then read as raw bytes, since ReadSettingsFile gives the decoded legend and would not show
    // the encoding.
    if (c.before == utf16Bytes) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // still UTF-16
    }
  }
}

// The second entry leaves out TK and LEGENDE on purpose: a lookup then reports tk -1 and an empty
// legend. DATE belongs to the whole catalogue, so it is printed even for an ID that is not in the
// list.
const std::string Catalogue =
    R"({"DATE": "2024-03", "IDS": [{"ID": 4711, "TYP": "TQ58-A", "TK": 5, "LEGENDE": "Tank"},
                                   {"ID": 12, "TYP": "TQ58-B"}]})";

TEST(SettingsCommandsTest, IdLooksUp) {
  const test::TempDir folder;
  const std::string ids = folder.Write("ids.json", Catalogue);
  // The line break puts the stray comma on the second line, which is where the expected ":2:"
  // comes from.
  const std::string broken = folder.Write("kaputt.json", "{\"DATE\": \"2024\",\n\"IDS\": [,]}");
  // The list's name is matched with its case: "ids" does not stand in for "IDS".
  const std::string noList = folder.Write("ohne.json", R"({"DATE": "2024", "ids": []})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";  // a part of the error stream
  };
  // An ID can be given in decimal or, with a leading $, in hexadecimal: $C is 12. An ID that is
  // merely not listed prints result -1 and ends with ExitFailed, whereas input that cannot be used
  // ends with ExitUsage and prints nothing on the output.
  const Case cases[] = {
      {{"id", ids, "4711"},
       ExitOk,
       "result: 0\ntype: TQ58-A\ntk: 5\nlegend: Tank\ndate: 2024-03\n"},
      {{"id", ids, "$C"}, ExitOk, "result: 0\ntype: TQ58-B\ntk: -1\nlegend: \ndate: 2024-03\n"},
      {{"id", ids, "4712"}, ExitFailed, "result: -1\ntype: \ntk: -1\nlegend: \ndate: 2024-03\n"},
      // An ID no device can hold is a wrong input, looked up or written.
      {{"id", ids, "-1"}, ExitUsage, "", "lies outside 0 to 65535"},
      {{"id", ids, "70000"}, ExitUsage, "", "lies outside 0 to 65535"},
      {{"id", ids, "70000", "--write"}, ExitUsage, "", "lies outside 0 to 65535"},
      // A file that is no catalogue says why, with its line, as the station does.
      {{"id", broken, "1"}, ExitUsage, "", broken + ":2: the ID catalogue is no JSON"},
      {{"id", broken, "1", "--write"}, ExitUsage, "", broken + ":2: the ID catalogue is no JSON"},
      {{"id", noList, "1"}, ExitUsage, "", noList + ": the ID catalogue holds no list \"IDS\""},
      {{"id", ids, "47x1"}, ExitUsage, ""},
      {{"id", folder.File("fehlt.json"), "4711"}, ExitUsage, ""},
      {{"id", ids}, ExitUsage, ""},
  };
  for (const Case& c : cases) {
    // Run without the simulated bench: a lookup works on the catalogue alone, and the --write
    // cases here are expected to end on their faulty input.
    const CtlRun run = Ctl(c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
    // Some cases leave err empty, which HasSubstr accepts for any text; this makes sure that they
    // still say something.
    if (c.status == ExitUsage) {
      EXPECT_NE(run.err, "");
    }
    EXPECT_THAT(run.err, HasSubstr(c.err)) << ::testing::PrintToString(c.args);
  }
}

TEST(SettingsCommandsTest, IdWriteGoesIntoTheSimulatedDevice) {
  const test::TempDir folder;
  const std::string ids = folder.Write("ids.json", Catalogue);
  // 4711 is 0x1267: each cell written, then read back the same.
  CtlRun run = Ctl(InGerman(Simulated({"--yes", "--trace", "id", ids, "4711", "--write"})));
  EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
  std::vector<std::string> lines = run.OutLines();
  // Cell 200 takes the high byte and 201 the low one: 18 * 256 + 103 = 4711. A count of 1 would
  // mean that the write or its read-back is missing from the trace.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Adr:200 -> 0x12 (18)"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Adr:201 -> 0x67 (103)"), 2);
  EXPECT_THAT(lines, Contains("Die ID wurde richtig übertragen."));

  // Only the cell of the low byte is stuck, so one wrong byte of the two is enough to fail the
  // transfer. The verdict is expected on the output, not on the error stream.
  run = Ctl(
      InGerman(Simulated({"--yes", "--fault", "stuck-cell=201", "id", ids, "4711", "--write"})));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.OutLines(), Contains("Die ID wurde nicht oder falsch übertragen!!!"));

  // The ID transfer asks whatever the preferences say; here nobody answers.
  run = Ctl(Simulated({"id", ids, "4711", "--write"}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.err, HasSubstr("refused"));
  EXPECT_THAT(run.out, Not(HasSubstr("Die ID wurde")));
}

TEST(PreferencesTypeTest, AValueOfTheWrongTypeCountsAsMissing) {
  const test::TempDir folder;
  // Has to come before the first QSettings object is made, because existing objects keep their
  // path. It applies to the whole process, and to platforms where Qt's native format is a file.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(folder.path().string()));
  fs::create_directories(folder.File("Varnelo"));
  // Each line holds a value of another type than the one its name stands for: byte arrays,
  // lists, a rectangle, texts and fractions where numbers belong.
  folder.Write("Varnelo/TQ58-Simulated.conf",
               "[General]\n"
               "ComPort=@ByteArray(2)\n"
               "ComPortIndex=zwei\n"
               "Warning=0.0\n"
               "Admin=true\n"
               "Setup5=@Rect(1 2 3 4)\n"
               "Setup6=1.5\n"
               "Setup7=9\n"
               "edPfadID=/daten/a, b.json\n"
               "Startwert=@ByteArray(3)\n"
               "Zielwert=99999999999\n");
  QtPreferences store(QtPreferences::SimulatedApplication);
  // The type decides, not whether digits can be found: @ByteArray(2) is no 2, and 1.5 is neither
  // cut nor rounded. 99999999999 is a whole number but exceeds the 2147483647 of a 32-bit int.
  for (const char* name : {"ComPort", "ComPortIndex", "Warning", "Admin", "Setup5", "Setup6",
                           "edPfadID", "Startwert", "Zielwert"})
    EXPECT_EQ(store.ReadInteger(name), std::nullopt) << name;
  // The path is unquoted and contains a comma, so QSettings reads it as a list of two texts rather
  // than as one text.
  for (const char* name : {"edPfadID", "ComPort", "Setup5"})
    EXPECT_EQ(store.ReadString(name), std::nullopt) << name;
  // The one well-formed number in the file. It proves that the store reads this file at all; with
  // a wrong path every check above would pass as well.
  EXPECT_EQ(store.ReadInteger("Setup7"), 9);

  // The start goes on with the defaults of missing values.
  test::ScriptedHost host;
  SessionOptions options;
  options.simulate = true;
  WindowSession session(options, host);
  App& app = session.app();
  // These starting values differ from anything a lenient reading of the file could give, such as 1
  // or 2 for Setup6 or 3 for Startwert, so finding them unchanged after LoadPreferences shows that
  // the bad entries were passed over.
  app.DeviceImage[5] = 50;
  app.DeviceImage[6] = 60;
  app.form.udStartwert.setPosition(7);
  app.form.udZielwert.setPosition(70);
  LoadPreferences(app);
  EXPECT_EQ(app.device.SelectedPortId(), 1u);
  EXPECT_EQ(app.PortComboIndex, 0);
  // Both flags end up opposite to what their entries suggest: Warning=0.0 does not switch the
  // warnings off, and Admin=true does not switch the admin mode on.
  EXPECT_TRUE(app.WarningsEnabled);
  EXPECT_FALSE(app.AdminMode);
  EXPECT_EQ(app.DeviceImage[5], 50);
  EXPECT_EQ(app.DeviceImage[6], 60);
  // Setup7 is the valid entry and does replace its cell, so LoadPreferences has read this store
  // and one bad entry does not stop the others from loading.
  EXPECT_EQ(app.DeviceImage[7], 9);
  EXPECT_EQ(app.form.edPfadID.text(), "ID.txt");
  EXPECT_EQ(app.form.udStartwert.position(), 7);
  EXPECT_EQ(app.form.udZielwert.position(), 70);
}

}  // namespace
}  // namespace tq58
