/*
 * Runs the version query against scripted adapter replies and checks what reaches the window: log,
 * labels, device ID, beep and button. SetUp puts the ID to 77, so a refused reply shows by leaving
 * that number in place. Each test prepares ftd.replies or empties ftd.adapters before it calls
 * QueryVersion, which talks to that scripted adapter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Operations.h"
#include "support/AppFixture.h"
#include "tq58/Connection.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string Sep71(71, '-');

class VersionTest : public AppFixture {
 protected:
  void SetUp() override {
    app.DeviceId = 77;
    app.form.edID.setText("77");
    app.form.lblHWID.setCaption("77");
  }
  struct Labels {
    std::string version, wver, hwid, edid;
    std::uint16_t deviceId;
  };
  Labels Shown() const {
    return {app.form.lblVersion.caption(), app.form.lblWVer.caption(), app.form.lblHWID.caption(),
            app.form.edID.text(), app.DeviceId};
  }
};

TEST_F(VersionTest, Replies) {
  struct Case {
    Bytes reply;
    std::vector<std::string> log;
    Labels labels;
    bool beep;
  };
  // Byte 0 is the device version in tenths, bytes 1 and 2 the ID, high byte first, byte 3 the
  // manager version needed, byte 4 the sum of the others. So 0D 12 34 0D gives V1.3, ID 0x1234 =
  // 4660 and 13 + 18 + 52 + 13 = 96 = 0x60. With 0x61 the sum fails; four bytes are too few.
  const Case cases[] = {
      {{0x0D, 0x12, 0x34, 0x0D, 0x60},
       {"Gerät V1.3", "Manager-Software V1.3x ist kompatibel"},
       {"V1.3", "V1.3x", "4660", "4660", 4660},
       false},
      {{0x0E, 0x12, 0x34, 0x0E, 0x62},
       {"Gerät V1.4", "Falsche Manager-Software Version, benötige V1.4x !!!"},
       {"V1.4", "V1.4x", "4660", "4660", 4660},
       false},
      {FiveByteReply(13, 0, 1, 12),
       {"Gerät V1.3", "Falsche Manager-Software Version, benötige V1.2x !!!"},
       {"V1.3", "V1.2x", "1", "1", 1},
       false},
      {FiveByteReply(255, 0xFF, 0xFF, 13),
       {"Gerät V25.5", "Manager-Software V1.3x ist kompatibel"},
       {"V25.5", "V1.3x", "65535", "65535", 65535},
       false},
      {{0x0D, 0x12, 0x34, 0x0D, 0x61},
       {Sep71, "FEHLER IN DER DATENÜBERTRAGUNG !!!"},
       {"V?.?", "V?.?", "HW?", "77", 77},
       true},
      {{0x0D, 0x12, 0x34, 0x0D},
       {Sep71, "Keine oder falsche Antwort vom Gerät !!!"},
       {"V?.?", "V?.?", "77", "77", 77},
       false},
  };
  for (const Case& c : cases) {
    // The loop shares one fixture: without this reset the failing cases would start from the 65535
    // of the case before.
    SetUp();
    app.form.Memo1.Clear();
    host.beeps.clear();
    ftd.replies = {c.reply};
    QueryVersion(app.device);
    EXPECT_EQ(Log(), c.log);
    const Labels l = Shown();
    EXPECT_EQ(l.version, c.labels.version);
    EXPECT_EQ(l.wver, c.labels.wver);
    EXPECT_EQ(l.hwid, c.labels.hwid);
    EXPECT_EQ(l.edid, c.labels.edid);
    EXPECT_EQ(l.deviceId, c.labels.deviceId);
    EXPECT_EQ(host.beeps.size(), c.beep ? 1u : 0u);
    EXPECT_TRUE(app.form.bbReadVersion.enabled());
  }
  // One frame per case: a bad reply is not followed by a second query.
  EXPECT_EQ(ftd.CountWrites(VersionFrame), 6);
}

TEST_F(VersionTest, TraceAddsFourLinesWithoutClearing) {
  app.Log("before");
  app.device.SetTraceEnabled(true);
  ftd.replies = {{0x0D, 0x12, 0x34, 0x0D, 0x60}};
  QueryVersion(app.device);
  // The fifth byte, the sum, gets no trace line.
  EXPECT_THAT(Log(), ElementsAre("before", "#0 -> 0x0D (13)", "#1 -> 0x12 (18)", "#2 -> 0x34 (52)",
                                 "#3 -> 0x0D (13)", "Gerät V1.3",
                                 "Manager-Software V1.3x ist kompatibel"));
}

TEST_F(VersionTest, DisablesTheButtonBeforeTheExchangeAndPurgesAfter) {
  // Starts false, so the test also fails if the query never processes messages.
  bool disabledWhileDrawn = false;
  host.onProcessMessages = [&] { disabledWhileDrawn = !app.form.bbReadVersion.enabled(); };
  ftd.replies = {{0x0D, 0x12, 0x34, 0x0D, 0x60}};
  QueryVersion(app.device);
  EXPECT_TRUE(disabledWhileDrawn);
  EXPECT_EQ(ftd.calls.back(), "Purge(3)");
}

TEST_F(VersionTest, NoAdapterLeavesTheButtonDisabledAndLogsOnlyWhatHelps) {
  ftd.adapters.clear();
  QueryVersion(app.device);
  EXPECT_FALSE(app.form.bbReadVersion.enabled());
  EXPECT_THAT(Log(), ElementsAre("Kein Adapter mit Port-ID 1 gefunden, bitte Ports suchen !"));
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
}

}  // namespace
}  // namespace tq58::test
