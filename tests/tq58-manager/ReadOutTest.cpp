/*
 * Checks what a read-out does to the log, the device image, the captions and the controls, using a
 * fake adapter in place of the device. A test first queues replies in ftd.replies, then starts a
 * read-out by bbReadClick or, for the live mode, by Timer1Timer, and compares the window's state
 * afterwards. A read-out makes up to three attempts, and with nothing left in the queue an attempt
 * fails as with a silent device. The flags QuietReadOut and VerifyOnlyReadOut are set before a
 * read-out and hold for that one only.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Operations.h"
#include "device/DeviceInternals.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

const std::string Sep71(71, '-');
const char* const ReadOk = "Gerät wurde ausgelesen!";

class ReadOutTest : public AppFixture {
 protected:
  // Appends to the queue, so calls made in sequence script the attempts in that order: two bad
  // replies and then a good one are used up by a single read-out.
  void Reply(const Bytes& b, int times = 1) {
    for (int i = 0; i < times; ++i) ftd.replies.push_back(b);
  }
  ReplyBuilder device;
};

TEST_F(ReadOutTest, GoodReplyIsTakenAtTheFirstAttempt) {
  Reply(device.Good());
  bbReadClick(app);
  EXPECT_TRUE(app.ReadOutOk);
  EXPECT_EQ(ftd.CountWrites(ReadOutFrame), 1);
  EXPECT_THAT(Log(), ElementsAre(ReadOk));
  // The image takes the first 32 bytes of the reply unchanged.
  for (int n = 0; n < 32; ++n)
    EXPECT_EQ(app.DeviceImage[static_cast<std::size_t>(n)], device.b[static_cast<std::size_t>(n)]);
  const MainForm& f = app.form;
  EXPECT_EQ(f.lblADC.caption(), "ADC:512");
  EXPECT_EQ(f.lblADC_Ref.caption(), "ADC_RefStart:480");
  EXPECT_EQ(f.lblW1Min.caption(), "=1");
  EXPECT_EQ(f.lblW3Max.caption(), "=6");
  EXPECT_EQ(f.lblDAC.caption(), "AV DAC: 300 (2.93V)");
  EXPECT_EQ(f.lblVersion.caption(), "V1.3");
  EXPECT_EQ(f.lblHWID.caption(), "4660");
  EXPECT_EQ(f.udW2Max.position(), 60);
  EXPECT_EQ(f.gbDongle.colour(), Colour::Lime);
  EXPECT_TRUE(f.bbSend.enabled());
  EXPECT_TRUE(f.bbRead.enabled());
  EXPECT_EQ(f.edComment.text(), "Ausgelesene Werte Nr.1");
  EXPECT_EQ(ftd.purges, 1);
}

// The good reply comes at the last attempt allowed. The two failures before it leave no line in
// the log, and the input is purged once per attempt, hence 3.
TEST_F(ReadOutTest, TwoBadChecksumsThenAGoodReply) {
  Reply(device.BadChecksum(), 2);
  Reply(device.Good());
  bbReadClick(app);
  EXPECT_TRUE(app.ReadOutOk);
  EXPECT_EQ(ftd.CountWrites(ReadOutFrame), 3);
  EXPECT_EQ(ftd.purges, 3);
  EXPECT_THAT(Log(), ElementsAre(ReadOk));
}

TEST_F(ReadOutTest, ThreeFailuresReportOnceAndKeepTheImage) {
  app.DeviceImage[3] = 42;
  app.form.lblWVer.setCaption("V1.3x");
  app.form.lblADC.setCaption("ADC:7");
  // Live mode is on beforehand, so that the checks at the end show the failed read-out switching
  // off both the timer and the button.
  app.form.sbAbfrage.setDown(true);
  app.form.Timer1.setEnabled(true);
  Reply(device.BadChecksum());
  Reply(Bytes(55, 0));  // short
  bbReadClick(app);     // the third attempt gets only the echo
  EXPECT_FALSE(app.ReadOutOk);
  EXPECT_EQ(ftd.CountWrites(ReadOutFrame), 3);
  EXPECT_THAT(Log(), ElementsAre(Sep71, "Keine oder falsche Antwort vom Gerät !!!",
                                 "Möglicherweise falsche Version"));
  // A failure resets only the version and hardware ID captions to their placeholders; the image
  // and the last measured values stay as they were.
  EXPECT_EQ(app.DeviceImage[3], 42);
  EXPECT_EQ(app.form.lblVersion.caption(), "V?.?");
  EXPECT_EQ(app.form.lblHWID.caption(), "HW?");
  EXPECT_EQ(app.form.lblWVer.caption(), "V1.3x");
  EXPECT_EQ(app.form.lblADC.caption(), "ADC:7");
  EXPECT_THAT(host.beeps, ElementsAre(0x30u));
  EXPECT_FALSE(app.form.Timer1.enabled());
  EXPECT_FALSE(app.form.sbAbfrage.down());
}

TEST_F(ReadOutTest, StateBitsAndDacVoltage) {
  struct Case {
    std::uint8_t state;
    const char *window, *out;
    bool error;
  };
  // The lowest set window bit wins: 0x60 has bits 5 and 6 and gives window 1, 0xC0 has bits 6 and
  // 7 and gives window 2, and bit 7 without those two gives window 3. Bit 0 is common to the two
  // cases that show Q, and bit 3 is set only in 0x09, the one case with the error shown.
  for (const Case c : {Case{0x09, "", "Q", true}, Case{0x20, "Fenster 1", "-", false},
                       Case{0x60, "Fenster 1", "-", false}, Case{0xC0, "Fenster 2", "-", false},
                       Case{0x80, "Fenster 3", "-", false}, Case{0x00, "", "-", false},
                       Case{0x97, "Fenster 3", "Q", false}}) {
    Reply(ReplyBuilder().State(c.state).Good());
    bbReadClick(app);
    EXPECT_EQ(app.form.lblW.caption(), c.window) << int{c.state};
    EXPECT_EQ(app.form.lblOut.caption(), c.out) << int{c.state};
    EXPECT_EQ(app.form.lblError.visible(), c.error) << int{c.state};
  }
  struct Dac {
    std::uint16_t value;
    const char* text;
  };
  // Full scale is 1023 for 10 V: 511 * 10 / 1023 = 4.995, shown as 5.00. A divisor of 1024 would
  // give 4.99 here, and 9.99 for the value 1023.
  for (const Dac d : {Dac{0, "AV DAC: 0 (0.00V)"}, Dac{511, "AV DAC: 511 (5.00V)"},
                      Dac{512, "AV DAC: 512 (5.00V)"}, Dac{100, "AV DAC: 100 (0.98V)"},
                      Dac{1023, "AV DAC: 1023 (10.00V)"}}) {
    Reply(ReplyBuilder().Word(36, d.value).Good());
    bbReadClick(app);
    EXPECT_EQ(app.form.lblDAC.caption(), d.text);
  }
}

// The quiet read-out in the middle neither logs nor counts, and it clears its own flag. The third
// is therefore announced again and gets number 2, not 3.
TEST_F(ReadOutTest, CountAdvancesOnlyForAnnouncedReadOuts) {
  Reply(device.Good(), 3);
  bbReadClick(app);
  EXPECT_EQ(app.form.edComment.text(), "Ausgelesene Werte Nr.1");
  app.QuietReadOut = true;
  bbReadClick(app);
  EXPECT_FALSE(app.QuietReadOut);
  EXPECT_EQ(app.form.edComment.text(), "Ausgelesene Werte Nr.1");
  bbReadClick(app);
  EXPECT_EQ(app.form.edComment.text(), "Ausgelesene Werte Nr.2");
  EXPECT_THAT(Log(), ElementsAre(ReadOk, ReadOk));
}

// The reply is received and checked, but stays in the link's buffer: neither the image nor the
// controls take it over, and Send is not enabled.
TEST_F(ReadOutTest, VerifyOnlyLeavesImageAndControls) {
  app.form.udW1Min.setPosition(77);
  app.form.lblADC.setCaption("?");
  app.QuietReadOut = app.VerifyOnlyReadOut = true;
  Reply(device.Good());
  bbReadClick(app);
  EXPECT_TRUE(app.ReadOutOk);
  EXPECT_EQ(app.form.udW1Min.position(), 77);
  EXPECT_EQ(app.DeviceImage[3], 0);
  EXPECT_EQ(app.form.lblADC.caption(), "?");
  EXPECT_FALSE(app.form.bbSend.enabled());
  EXPECT_EQ(Internal(app.device).link().ReplyBuffer()[3], device.b[3]);
  EXPECT_FALSE(app.VerifyOnlyReadOut);
}

// The flag must also fall when the read-out fails; otherwise the next good one, started by the
// user, would pass without its line.
TEST_F(ReadOutTest, FailedQuietReadOutClearsTheFlag) {
  app.QuietReadOut = true;
  bbReadClick(app);  // silent device
  EXPECT_FALSE(app.QuietReadOut);
  app.form.Memo1.Clear();
  Reply(device.Good());
  bbReadClick(app);
  EXPECT_THAT(Log(), ElementsAre(ReadOk));
}

TEST_F(ReadOutTest, TraceDumps55BytesBeforeTheReadOutsOwnLines) {
  app.device.SetTraceEnabled(true);
  app.Log("old");
  Reply(device.Good());
  bbReadClick(app);
  const auto log = Log();
  // The 55 dump lines take indices 0 to 54 and the success line index 55. The line "old" is gone,
  // so the dump replaces what the log held before.
  ASSERT_EQ(log.size(), 56u);
  EXPECT_EQ(log[0], "#0 -> 0x01 (1)");
  EXPECT_EQ(log[54], "#54 -> 0x0D (13)");
  EXPECT_EQ(log[55], ReadOk);
}

TEST_F(ReadOutTest, NoAdapterFailsThreeTimesWithoutSending) {
  ftd.adapters.clear();
  bbReadClick(app);
  EXPECT_FALSE(app.ReadOutOk);
  // Four lines are the hint and the three failure lines; the hint is not repeated for each
  // attempt.
  EXPECT_TRUE(ftd.writes.empty());
  // What helps, then the failure lines once.
  EXPECT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log().front(), "Kein Adapter mit Port-ID 1 gefunden, bitte Ports suchen !");
}

// Adds the live button to the read-out tests. Only its click handler is wired here; the tests call
// Timer1Timer themselves, so a tick happens exactly where a test wants it.
class ContinuousReadOutTest : public ReadOutTest {
 protected:
  void Press() { app.form.sbAbfrage.Toggle(); }
  void SetUp() override {
    app.form.sbAbfrage.onClick = [this] { sbAbfrageClick(app); };
    // Read starts enabled so that a test can see the press disable it.
    for (Control* c : std::initializer_list<Control*>{&app.form.sbAbfrage, &app.form.bbRead})
      c->setEnabled(true);
  }
};

TEST_F(ContinuousReadOutTest, TicksRefreshWithoutAnnouncingAndReleaseRestores) {
  MainForm& f = app.form;
  Press();
  EXPECT_TRUE(f.sbAbfrage.down());
  EXPECT_TRUE(f.Timer1.enabled());
  for (Control* c : std::initializer_list<Control*>{&f.bbConnect, &f.bbRead, &f.gbDongle,
                                                    &f.gbMinTime, &f.bbLoad, &f.gbID})
    EXPECT_FALSE(c->enabled()) << c->name();
  EXPECT_TRUE(f.bbUpdate.enabled());

  Reply(device.Good());
  // A different ADC word in the second reply proves that the second tick refreshes the caption
  // rather than leaving the first value.
  Reply(ReplyBuilder().Word(32, 600).Good());
  Timer1Timer(app);
  EXPECT_EQ(f.lblADC.caption(), "ADC:512");
  EXPECT_TRUE(f.Timer1.enabled());
  EXPECT_FALSE(f.bbRead.enabled());
  Timer1Timer(app);
  EXPECT_EQ(f.lblADC.caption(), "ADC:600");
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(f.edComment.text(), "Standardwerte");
  // Good ticks do not enable Send while the button is down; the release below does.
  EXPECT_FALSE(f.bbSend.enabled());

  Press();
  EXPECT_FALSE(f.Timer1.enabled());
  for (Control* c : std::initializer_list<Control*>{&f.bbConnect, &f.bbRead, &f.gbDongle,
                                                    &f.gbMinTime, &f.bbLoad, &f.gbID, &f.bbSend})
    EXPECT_TRUE(c->enabled()) << c->name();
}

// A failed tick ends live mode without the release's clean-up, so the controls stay disabled until
// the user presses and releases the button once more.
TEST_F(ContinuousReadOutTest, AFailedTickStopsAndLeavesTheControlsDisabled) {
  MainForm& f = app.form;
  Press();
  Timer1Timer(app);  // silent
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_FALSE(f.bbRead.enabled());
  EXPECT_FALSE(f.bbConnect.enabled());
  Press();  // pressing again starts anew...
  Press();  // ...and releasing enables the controls, bbSend only after a good read-out
  EXPECT_TRUE(f.bbConnect.enabled());
  EXPECT_FALSE(f.bbSend.enabled());
}

// The button comes up while the tick is still inside its read-out. That read-out still completes,
// and the rest of the tick must not undo what the release did to the timer and the controls.
TEST_F(ContinuousReadOutTest, ReleaseDuringTheReadOutsEventRoundStopsTheTimer) {
  Press();
  host.onProcessMessages = [this] {
    host.onProcessMessages = nullptr;
    Press();
  };
  Reply(device.Good());
  Timer1Timer(app);
  EXPECT_TRUE(app.ReadOutOk);
  EXPECT_FALSE(app.form.Timer1.enabled());
  // The release enabled Read; the end of the tick leaves it so.
  EXPECT_TRUE(app.form.bbRead.enabled());
  EXPECT_TRUE(app.form.bbSend.enabled());
}

}  // namespace
}  // namespace tq58::test
