/*
 * Runs connecting and disconnecting against a scripted adapter that hands out queued replies and
 * records the frames and line changes it gets. A connect first restarts the device through the
 * CBUS lines, then sends the connect frame, and after a good reply goes on to the version query
 * and the read-out. The tests check that order and its timing, the log and the outcome, and which
 * controls end up enabled. Replies must be queued in the order in which the frames go out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Operations.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

class ConnectTest : public AppFixture {
 protected:
  // The controls a connection switches on. bbSend is not among them, because the read-out enables
  // it, so the tests check it separately.
  std::vector<Control*> DeviceControls() {
    MainForm& f = app.form;
    return {&f.bbRead,       &f.sbAbfrage,      &f.bbAbgleichRef, &f.bbAbgleich1, &f.bbAbgleich2,
            &f.bbAbgleich3,  &f.bbReadVersion,  &f.bbSendID,      &f.bInfo,       &f.gbSetupWindows,
            &f.gbGlobal,     &f.bbAbgleich,     &f.gbDAC,         &f.bbDisconnect, &f.bID_typ};
  }
  // The states come in the order of DeviceControls, so two snapshots can be compared directly.
  std::vector<bool> EnabledStates() {
    std::vector<bool> out;
    for (Control* c : DeviceControls()) out.push_back(c->enabled());
    return out;
  }
};

TEST_F(ConnectTest, GoodReplyConnectsQueriesVersionAndReadsQuietly) {
  // One reply for each frame: connect, version, read-out. The ID is 0x1234 = 4660, and the version
  // reply ends in its checksum, 0x0D + 0x12 + 0x34 + 0x0D = 0x60.
  ftd.replies = {FiveByteReply(0x00, 0x12, 0x34, 0x00), {0x0D, 0x12, 0x34, 0x0D, 0x60},
                 ReplyBuilder().Good()};
  ConnectDevice(app);
  EXPECT_THAT(Log(), ElementsAre("Mit Gerät verbunden. ID: 4660", "Gerät V1.3",
                                 "Manager-Software V1.3x ist kompatibel"));
  for (Control* c : DeviceControls()) EXPECT_TRUE(c->enabled()) << c->name();
  EXPECT_TRUE(app.form.bbSend.enabled());  // by the read-out
  EXPECT_EQ(app.form.edComment.text(), "Standardwerte");
  EXPECT_FALSE(app.QuietReadOut);
  EXPECT_TRUE(app.form.enabled());
  EXPECT_THAT(ftd.writes, ElementsAre(ConnectFrame, VersionFrame, ReadOutFrame));
}

TEST_F(ConnectTest, PowerSequenceTimeline) {
  ftd.cbusLevels = 0x03;  // CBUS0 and CBUS1 are never changed
  ftd.replies = {FiveByteReply(0, 0, 1, 0)};
  const Millis t0 = clock.Now();
  ConnectDevice(app);
  ASSERT_EQ(ftd.bitModes.size(), 5u);
  struct Step {
    Millis at;
    std::uint8_t mask;
  };
  // The high four bits select the lines, the low four are their levels. CBUS2 and CBUS3 go low at
  // 0 ms, both are raised at 500 ms (0xFB, then 0xFF), and CBUS3 falls at 750 ms. The low bits
  // 0x03 stay set throughout, which leaves CBUS0 and CBUS1 as they were.
  const Step expected[] = {{0, 0xF3}, {0, 0xF3}, {500, 0xFB}, {500, 0xFF}, {750, 0xF7}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ftd.bitModes[i].at - t0, expected[i].at) << i;
    EXPECT_EQ(ftd.bitModes[i].mask, expected[i].mask) << i;
  }
  // The queues are emptied after the last line change, before the connect frame.
  const auto at = [this](const std::string& call) {
    return std::find(ftd.calls.begin(), ftd.calls.end(), call) - ftd.calls.begin();
  };
  // 247 is 0xF7, the last mask of the sequence; the purge must follow it.
  EXPECT_GT(at("Purge(3)"), at("SetBitMode(247,32)"));
}

TEST_F(ConnectTest, BadRepliesChangeNoControl) {
  struct Case {
    Bytes reply;
    bool trace;
    std::vector<std::string> log;
  };
  // The bytes add up to 0x46, so 0x47 is a wrong checksum, message (2), while four bytes are too
  // short, message (1). Only a full-length reply is traced: it clears the log and lists its first
  // four bytes, so "old" survives the short one.
  const Case cases[] = {
      {{0x00, 0x12, 0x34, 0x00, 0x47}, false, {"NICHT verbunden(2) !"}},
      {{0x00, 0x12, 0x34, 0x00}, true, {"old", "NICHT verbunden(1) !"}},
      {{0x00, 0x12, 0x34, 0x00, 0x47},
       true,
       {"#0 -> 0x00 (0)", "#1 -> 0x12 (18)", "#2 -> 0x34 (52)", "#3 -> 0x00 (0)",
        "NICHT verbunden(2) !"}},
  };
  for (const Case& c : cases) {
    app.form.Memo1.Clear();
    if (c.trace) app.Log("old");
    app.device.SetTraceEnabled(c.trace);
    const auto before = EnabledStates();
    ftd.writes.clear();
    ftd.replies = {c.reply};
    ConnectDevice(app);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(EnabledStates(), before);
    // Neither the version query nor the read-out may follow a failed connect.
    EXPECT_THAT(ftd.writes, ElementsAre(ConnectFrame));
    EXPECT_TRUE(host.beeps.empty());
  }
}

TEST_F(ConnectTest, TraceClearsTheLogBeforeTheIdLine) {
  app.Log("old");
  app.device.SetTraceEnabled(true);
  ftd.replies = {FiveByteReply(0x00, 0x12, 0x34, 0x00)};
  ConnectDevice(app);
  const auto log = Log();
  // Only the first five lines are compared, since the follow-ups may log more. The check keeps
  // begin() + 5 within the log.
  ASSERT_GE(log.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 5),
              ElementsAre("#0 -> 0x00 (0)", "#1 -> 0x12 (18)", "#2 -> 0x34 (52)",
                          "#3 -> 0x00 (0)", "Mit Gerät verbunden. ID: 4660"));
}

// The window is locked while the lines restart the device, and usable again before the
// connect frame, whatever the device answers.
TEST_F(ConnectTest, TheWindowIsLockedOnlyDuringTheRestart) {
  std::vector<std::pair<bool, Millis>> changes;
  // Records a time only when the enabled state differs from the last one recorded, so other
  // changes of the form add no entry.
  app.form.onChanged = [&](Control& c) {
    if (changes.empty() || changes.back().first != c.enabled())
      changes.emplace_back(c.enabled(), clock.Now());
  };
  const Bytes replies[] = {FiveByteReply(0x00, 0x12, 0x34, 0x00),  // connects, no more replies
                           {0x00, 0x12, 0x34, 0x00, 0x47},         // wrong checksum
                           {0x00, 0x12},                           // cut short
                           {}};                                    // silent
  for (const Bytes& reply : replies) {
    SCOPED_TRACE(::testing::PrintToString(reply));
    changes.clear();
    ftd.replies = {reply};
    const Millis t0 = clock.Now();
    ConnectDevice(app);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_pair(false, t0));
    // 750 ms is the time of the last line change, so the window is released before the reply can
    // matter. Disconnecting ends its sequence at 500 ms.
    EXPECT_EQ(changes[1], std::make_pair(true, t0 + 750));
    EXPECT_TRUE(app.form.enabled());
  }
  changes.clear();
  const Millis t0 = clock.Now();
  EXPECT_TRUE(DisconnectDevice(app).ok());
  EXPECT_THAT(changes, ElementsAre(std::make_pair(false, t0), std::make_pair(true, t0 + 500)));
}

TEST_F(ConnectTest, OutcomesNameTheFailure) {
  ftd.replies = {{0x00, 0x12, 0x34, 0x00, 0x47}};
  Outcome outcome = ConnectDevice(app);
  EXPECT_EQ(outcome.reason(), "NICHT verbunden(2) !");
  EXPECT_TRUE(outcome.logged());
  // Connected, but the read-out that follows fails: the connect failed as a whole.
  ftd.replies = {FiveByteReply(0x00, 0x12, 0x34, 0x00), {0x0D, 0x12, 0x34, 0x0D, 0x60}};
  outcome = ConnectDevice(app);
  EXPECT_EQ(outcome.reason(), "Keine oder falsche Antwort vom Gerät !!!");
  // Without the follow-ups it ends after the ID line.
  ftd.writes.clear();
  ftd.replies = {FiveByteReply(0x00, 0x12, 0x34, 0x00)};
  EXPECT_TRUE(ConnectDevice(app, {.readAll = false}).ok());
  EXPECT_THAT(ftd.writes, ElementsAre(ConnectFrame));
  // The port must be closed as well, or the connect could go on using the one already open.
  ftd.adapters.clear();
  app.device.ClosePort();
  outcome = ConnectDevice(app);
  EXPECT_TRUE(outcome.failed());
  EXPECT_FALSE(outcome.logged());
}

TEST_F(ConnectTest, NoAdapterDoesNothingButColourThePortBoxAndSayWhatHelps) {
  ftd.adapters.clear();
  ConnectDevice(app);
  DisconnectDevice(app);
  // Said once: the same hint twice in a row says nothing new.
  EXPECT_THAT(Log(), ElementsAre("Kein Adapter mit Port-ID 1 gefunden, bitte Ports suchen !"));
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
  EXPECT_TRUE(ftd.bitModes.empty());
}

TEST_F(ConnectTest, DisconnectRestartsIntoOperatingModeEvenWithoutADevice) {
  // Enabled by hand instead of by connecting, so that the disabling shows without a device having
  // answered.
  for (Control* c : DeviceControls()) c->setEnabled(true);
  app.form.bbSend.setEnabled(true);
  app.form.gbDongle.setColour(Colour::Lime);
  const Millis t0 = clock.Now();
  DisconnectDevice(app);
  DisconnectDevice(app);  // pressing again restarts again
  // Three line changes for each restart, the third after 500 ms.
  ASSERT_EQ(ftd.bitModes.size(), 6u);
  EXPECT_EQ(ftd.bitModes[2].at - t0, 500);
  EXPECT_EQ(ftd.bitModes[2].mask & 0x0C, 0x04);  // CBUS2 high, CBUS3 low
  EXPECT_THAT(Log(), ElementsAre("Verbindung getrennt, Gerät im Betriebsmodus !",
                                 "Verbindung getrennt, Gerät im Betriebsmodus !"));
  EXPECT_EQ(app.form.gbDongle.colour(), Colour::BtnFace);
  for (Control* c : DeviceControls()) {
    // These two stay usable, so that a disconnect can be repeated.
    const bool keeps = c == &app.form.bbDisconnect || c == &app.form.bID_typ;
    EXPECT_EQ(c->enabled(), keeps) << c->name();
  }
  EXPECT_FALSE(app.form.bbSend.enabled());
  EXPECT_TRUE(ftd.writes.empty());
  EXPECT_TRUE(app.form.enabled());
}

}  // namespace
}  // namespace tq58::test
