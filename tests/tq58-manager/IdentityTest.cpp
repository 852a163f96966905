// The ID catalogue lookup and the ID transfer into cells 200 and 201.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "idcatalogue/Catalogue.h"
#include "state/IdTransfer.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

struct Found {
  int result;
  std::string type;
  std::int32_t tk;
  std::string legend;
  std::string date;
};

// A preset that shows which fields the lookup overwrote.
CatalogueEntry Preset() {
  return {"vorher", -1, "vorher", "vorher"};
}

TEST(CatalogueTest, Lookups) {
  struct Case {
    const char* what;
    std::string json;
    std::int32_t id;
    Found found;
  };
  const Case cases[] = {
      {"found",
       R"({"DATE":"2024-03","IDS":[{"ID":4660,"TYP":"TQ58-A","TK":5,"LEGENDE":"Tank"}]})",
       4660,
       {0, "TQ58-A", 5, "Tank", "2024-03"}},
      {"array in lower case",
       R"({"DATE":"D","ids":[{"ID":1,"TYP":"T"}]})",
       1,
       {-1, "vorher", -1, "vorher", "D"}},
      {"the first of two entries",
       R"({"IDS":[{"ID":7,"TYP":"erst"},{"ID":7,"TYP":"zweit","TK":2}]})",
       7,
       {0, "erst", -1, "vorher", "vorher"}},
      {"no TYP, no TK", R"({"IDS":[{"ID":3,"LEGENDE":"L"}]})", 3, {0, "vorher", -1, "L", "vorher"}},
      {"no match, with DATE",
       R"({"DATE":"2023","IDS":[{"ID":1}]})",
       2,
       {-1, "vorher", -1, "vorher", "2023"}},
      {"ID as a string matches 0",
       R"({"IDS":[{"ID":"5","TYP":"s"}]})",
       0,
       {0, "s", -1, "vorher", "vorher"}},
      {"ID as a string is not 5",
       R"({"IDS":[{"ID":"5","TYP":"s"}]})",
       5,
       {-1, "vorher", -1, "vorher", "vorher"}},
      {"legend outside ASCII",
       R"({"IDS":[{"ID":9,"LEGENDE":"Grüße \u20ac"}]})",
       9,
       {0, "vorher", -1,
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC",
        "vorher"}},
      {"members of other types",
       R"({"DATE":1,"IDS":[{"ID":9,"TYP":2,"TK":"x","LEGENDE":null}]})",
       9,
       {0, "", 0, "", ""}},
      {"TK true and a fraction",
       R"({"IDS":[{"ID":9.7,"TK":true}]})",
       9,
       {0, "vorher", 1, "vorher", "vorher"}},
      {"names match exactly",
       R"({"IDS":[{"id":9,"ID":8,"typ":"a","TYP":"b","TYP":"c"}]})",
       8,
       {0, "b", -1, "vorher", "vorher"}},
      {"entries that are no objects",
       R"({"IDS":[9,"9",[9],{"ID":9,"TK":1}]})",
       9,
       {0, "vorher", 1, "vorher", "vorher"}},
      {"IDS not an array", R"({"DATE":"D","IDS":{"ID":9}})", 9, {-1, "vorher", -1, "vorher", "D"}},
      {"the root an array", R"([{"IDS":[{"ID":9}]}])", 9, {-1, "vorher", -1, "vorher", "vorher"}},
      {"invalid JSON", R"({"DATE":"D","IDS":[{"ID":9})", 9, {-1, "vorher", -1, "vorher", "vorher"}},
      {"empty", "", 9, {-1, "vorher", -1, "vorher", "vorher"}},
  };
  for (const Case& c : cases) {
    CatalogueEntry entry = Preset();
    EXPECT_EQ(LookupCatalogueText(c.json, c.id, entry), c.found.result) << c.what;
    EXPECT_EQ(entry.type, c.found.type) << c.what;
    EXPECT_EQ(entry.tk, c.found.tk) << c.what;
    EXPECT_EQ(entry.legend, c.found.legend) << c.what;
    EXPECT_EQ(entry.date, c.found.date) << c.what;
  }
}

const std::string Catalogue =
    R"({"DATE": "2024-03", "IDS": [
         {"ID": 65535, "TYP": "TQ58-X", "TK": 1, "LEGENDE": "Prüfling"},
         {"ID": 256, "TYP": "TQ58-A", "TK": 2, "LEGENDE": "Tank"},
         {"ID": 4660, "TYP": "TQ58-B", "TK": 3},
         {"ID": 256, "TYP": "doppelt", "TK": 4, "LEGENDE": "nie"}]})";

TEST(CatalogueTest, TheFileIsReadWhole) {
  const TempDir folder;
  CatalogueEntry entry = Preset();
  EXPECT_EQ(LookupCatalogueId(folder.Write("ids.json", Catalogue), 256, entry), 0);
  EXPECT_EQ(entry.legend, "Tank");
  for (const std::string& unreadable :
       {folder.path().string() + "/fehlt.json", folder.path().string()}) {
    entry = Preset();
    EXPECT_EQ(LookupCatalogueId(unreadable, 256, entry), -1) << unreadable;
    EXPECT_EQ(entry.date, "vorher") << unreadable;
  }
}

// A device that keeps its cells and answers a cell read with the cell's value twice; a cell
// in 'wrong' answers another value.
class CellMemory {
 public:
  explicit CellMemory(FakeAdapters& ftd) {
    ftd.respond = [this](const Bytes& w) {
      Bytes out = w;
      if (w.size() != 3) return out;
      if (w[1] < 0xFE) {
        cells[w[1]] = w[0];
      } else if (w[1] == 0xFE) {
        const auto v = static_cast<std::uint8_t>(cells[w[0]] ^ (wrong.count(w[0]) ? 1 : 0));
        out.insert(out.end(), {v, v});
      }
      return out;
    };
  }
  std::map<int, std::uint8_t> cells;
  std::set<int> wrong;
};

class IdTransferTest : public AppFixture {
 protected:
  IdTransferTest() {
    app.form.edPfadID.setText(folder.Write("ids.json", Catalogue));
    app.Log("vorher");
  }
  const TempDir folder;
  CellMemory device{ftd};
};

TEST_F(IdTransferTest, TheTwoBytesGoIntoCells200And201) {
  struct Case {
    const char* id;
    std::uint8_t high, low;
    const char* result;
  };
  const Case cases[] = {
      {"65535", 0xFF, 0xFF, "TQ58-X, Prüfling, 2024-03"},
      {"256", 0x01, 0x00, "TQ58-A, Tank, 2024-03"},  // the first of two entries
      {"4660", 0x12, 0x34, "TQ58-B, , 2024-03"},     // no legend: the separators meet
  };
  for (const Case& c : cases) {
    ftd.writes.clear();
    app.form.edID.setText(c.id);
    EXPECT_TRUE(TransferDeviceId(app).ok()) << c.id;
    const auto h = c.high, l = c.low;
    EXPECT_THAT(
        ftd.writes,
        ElementsAre(Bytes{h, 0xC8, static_cast<std::uint8_t>(h + 0xC8)}, Bytes{0xC8, 0xFE, 0xC6},
                    Bytes{l, 0xC9, static_cast<std::uint8_t>(l + 0xC9)}, Bytes{0xC9, 0xFE, 0xC7}))
        << c.id;
    EXPECT_THAT(Log(), ElementsAre("Die ID wurde richtig übertragen.")) << c.id;
    EXPECT_EQ(app.form.lblHWID.caption(), c.id);
    EXPECT_EQ(app.form.lblTypID.caption(), c.result);
    EXPECT_TRUE(app.form.bbSendID.enabled());
  }
  EXPECT_EQ(host.confirmations, std::vector<std::string>(
                                    3, "ACHTUNG:\nSoll die eingetragene ID übertragen werden ?\n"));
  EXPECT_EQ(app.DeviceId, 0);  // the device reports the new ID with its next version data
}

TEST_F(IdTransferTest, NothingIsSentBeforeTheChecksPass) {
  const std::string range = "FEHLER:\nDie eingetragene ID ist falsch!\n\n(Bereich 0-65535)\n";
  const std::string noPath = "FEHLER:\nKein Pfad für die ID-Datei eingetragen !!!\n";
  struct Case {
    const char* id;
    const char* path;
    bool answer;
    Outcome::Kind kind;
    std::vector<std::string> informs, errors;
  };
  const Case cases[] = {
      {"abc", "ids.json", false, Outcome::Kind::Refused, {}, {}},  // No comes before any check
      {"65536", "", false, Outcome::Kind::Refused, {}, {}},
      {"abc", "ids.json", true, Outcome::Kind::Failed, {}, {"'abc' ist kein gültiger Integerwert"}},
      {"", "ids.json", true, Outcome::Kind::Failed, {}, {"'' ist kein gültiger Integerwert"}},
      {"65536", "ids.json", true, Outcome::Kind::Failed, {range}, {}},
      {"-1", "ids.json", true, Outcome::Kind::Failed, {range}, {}},
      {"256", "", true, Outcome::Kind::Failed, {noPath}, {}},
  };
  for (const Case& c : cases) {
    host.informs.clear();
    host.errors.clear();
    host.answers = {c.answer};
    app.form.edID.setText(c.id);
    app.form.edPfadID.setText(c.path);
    EXPECT_EQ(TransferDeviceId(app).kind(), c.kind) << c.id;
    EXPECT_EQ(host.informs, c.informs) << c.id;
    EXPECT_EQ(host.errors, c.errors) << c.id;
    EXPECT_THAT(Log(), ElementsAre("vorher")) << c.id;  // nothing looked up
    EXPECT_EQ(app.form.lblTypID.caption(), "?");
  }
  EXPECT_TRUE(ftd.writes.empty());
}

// The conversion error is a text of the window: in an English window it is English.
TEST_F(IdTransferTest, AnIdThatIsNoIntegerIsReportedInTheWindowsLanguage) {
  app.catalogue.UseLanguage("en");
  for (const char* id : {"", "abc", "12x"}) {
    host.errors.clear();
    host.answers = {true};
    app.form.edID.setText(id);
    EXPECT_TRUE(TransferDeviceId(app).failed()) << id;
    EXPECT_THAT(host.errors, ElementsAre("'" + std::string(id) + "' is not a valid integer value"));
  }
  EXPECT_TRUE(ftd.writes.empty());
}

TEST_F(IdTransferTest, AnIdTheCatalogueDoesNotHoldIsNotWritten) {
  for (const std::string& path :
       {app.form.edPfadID.text(), folder.path().string() + "/fehlt.json"}) {
    app.form.edPfadID.setText(path);
    app.form.edID.setText("17");
    const Outcome outcome = TransferDeviceId(app);
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.reason(), IdNotFoundText);
    EXPECT_THAT(Log(), ElementsAre("Die ID wurde NICHT gefunden!!!"));
    EXPECT_EQ(app.form.lblTypID.caption(), "Die ID wurde NICHT gefunden!!!");
  }
  EXPECT_TRUE(ftd.writes.empty());
}

TEST_F(IdTransferTest, ACellThatReadsBackWrong) {
  for (const int cell : {200, 201}) {
    device.wrong = {cell};
    ftd.writes.clear();
    app.form.edID.setText("256");
    EXPECT_TRUE(TransferDeviceId(app).failed()) << cell;
    EXPECT_EQ(ftd.CountWrites({0x00, 0xC9, 0xC9}), 1) << cell;  // the low byte goes out anyway
    EXPECT_THAT(Log(), ElementsAre("Die ID wurde nicht oder falsch übertragen!!!")) << cell;
    EXPECT_EQ(app.form.lblHWID.caption(), "HW-ID?");
    EXPECT_EQ(app.form.lblTypID.caption(), "TQ58-A, Tank, 2024-03");
    EXPECT_TRUE(app.form.bbSendID.enabled());
  }
}

TEST_F(IdTransferTest, TheTraceFollowsTheClearedLog) {
  app.device.SetTraceEnabled(true);
  app.form.edID.setText("256");
  EXPECT_TRUE(TransferDeviceId(app).ok());
  EXPECT_THAT(Log(),
              ElementsAre("Adr:200 -> 0x01 (1)", "Adr:200 -> 0x01 (1)", "Adr:201 -> 0x00 (0)",
                          "Adr:201 -> 0x00 (0)", "Die ID wurde richtig übertragen."));
}

TEST_F(IdTransferTest, LookingUpTheDevicesId) {
  bID_typClick(app);  // DeviceId 0: nothing at all
  EXPECT_THAT(Log(), ElementsAre("vorher"));
  EXPECT_EQ(app.form.lblTypID.caption(), "?");

  app.form.bbSendID.setEnabled(false);
  app.DeviceId = 4660;
  bID_typClick(app);
  EXPECT_THAT(Log(), ElementsAre("vorher", "TQ58-B, , 2024-03"));
  EXPECT_EQ(app.form.lblTypID.caption(), "TQ58-B, , 2024-03");
  EXPECT_TRUE(app.form.bbSendID.enabled());

  app.form.bbSendID.setEnabled(false);
  app.DeviceId = 1;
  bID_typClick(app);
  EXPECT_EQ(Log().back(), "Die ID wurde NICHT gefunden!!!");
  EXPECT_EQ(app.form.lblTypID.caption(), "Die ID wurde NICHT gefunden!!!");
  EXPECT_FALSE(app.form.bbSendID.enabled());
  EXPECT_TRUE(ftd.writes.empty());
}

TEST_F(IdTransferTest, ChoosingTheCatalogue) {
  const std::string before = app.form.edPfadID.text();
  host.files = {std::nullopt, std::string("/daten/ids.json")};
  edPfadIDDblClick(app);
  EXPECT_EQ(app.form.edPfadID.text(), before);
  edPfadIDDblClick(app);
  EXPECT_EQ(app.form.edPfadID.text(), "/daten/ids.json");
  EXPECT_EQ(app.form.dlgOpenID.filter, " (*.json)|*.json");
}

}  // namespace
}  // namespace tq58::test
