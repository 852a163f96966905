#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Calibration.h"
#include "link/Protocol.h"
#include "tq58/SetupBlock.h"
#include "state/Operations.h"
#include "device/DeviceInternals.h"
#include "adapters/sim/SimBench.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// A device whose measurement follows the pulse width in cell 2 (10 counts a step) and that
// acknowledges calibration functions with `ack` (none: with the function code).
class AdjustableDevice {
 public:
  explicit AdjustableDevice(FakeAdapters& ftd, Clock& clock) : clock_(clock) {
    ftd.respond = [this](const Bytes& w) { return Answer(w); };
  }
  std::optional<std::uint8_t> ack;
  int pulseWidth = 0;
  // At this pulse width the read-out gets no reply.
  std::optional<int> silentAt;
  std::vector<std::pair<Bytes, Millis>> frames;

 private:
  Bytes Answer(const Bytes& w) {
    frames.emplace_back(w, clock_.Now());
    Bytes out = w;
    if (w[1] == 0x02) pulseWidth = w[0];
    if (w == ReadOutFrame && silentAt == pulseWidth) return out;
    if (w == ReadOutFrame) {
      const Bytes reply =
          ReplyBuilder().Cell(2, static_cast<std::uint8_t>(pulseWidth))
              .Word(32, static_cast<std::uint16_t>(10 * pulseWidth))
              .Good();
      out.insert(out.end(), reply.begin(), reply.end());
    } else if (w[1] == 0xFF && w[0] >= 0xC1 && w[0] <= 0xC6) {
      out.push_back(ack.value_or(w[0]));
    }
    return out;
  }
  Clock& clock_;
};

class CalibrationTest : public AppFixture {
 protected:
  CalibrationTest() : device(ftd, clock) { app.WarningsEnabled = false; }
  std::vector<Bytes> Frames() const {
    std::vector<Bytes> out;
    for (const auto& [bytes, at] : device.frames) out.push_back(bytes);
    return out;
  }
  AdjustableDevice device;
};

TEST_F(CalibrationTest, EachRowSendsItsFrameAndReadsOutWhenAcknowledged) {
  const struct {
    const char* name;
    Bytes frame;
    const char* button;
  } rows[] = {{"W1", {0xC1, 0xFF, 0xC0}, "bbAbgleich1"},  {"W2", {0xC2, 0xFF, 0xC1}, "bbAbgleich2"},
              {"W3", {0xC3, 0xFF, 0xC2}, "bbAbgleich3"},  {"DAC_MIN", {0xC4, 0xFF, 0xC3}, "bbDAC_Min"},
              {"DAC_MAX", {0xC5, 0xFF, 0xC4}, "bbDAC_Max"}, {"REF", {0xC6, 0xFF, 0xC5}, "bbAbgleichRef"}};
  ASSERT_EQ(CalibrationCommands().size(), 6u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CalibrationCommand& command = *FindCalibrationCommand(row.name);
    EXPECT_STREQ(command.button, row.button);
    Control& button = *app.form.Find(row.button);
    bool hiddenAndLocked = false;
    device.frames.clear();
    const auto answer = ftd.respond;
    ftd.respond = [&, answer](const Bytes& w) {
      if (w == row.frame) hiddenAndLocked = !button.visible() && !app.form.enabled();
      return answer(w);
    };
    app.form.Memo1.Clear();
    const Millis t0 = clock.Now();
    EXPECT_TRUE(RunCalibrationCommand(app, command).ok());
    EXPECT_THAT(Frames(), ElementsAre(row.frame, ReadOutFrame));
    EXPECT_GE(device.frames[1].second - t0, 100);  // the device's pause before the read-out
    EXPECT_EQ(Log(), (std::vector<std::string>{command.startLine, "Gerät wurde ausgelesen!"}));
    EXPECT_TRUE(hiddenAndLocked);
    EXPECT_TRUE(button.visible());
    EXPECT_TRUE(app.form.enabled());
    ftd.respond = answer;
  }
}

TEST_F(CalibrationTest, NoSendsNothingAndAWrongAcknowledgementFailsWithABeep) {
  app.WarningsEnabled = true;
  app.Log("kept");
  host.answers = {false};
  EXPECT_TRUE(RunCalibrationCommand(app, *FindCalibrationCommand("W1")).refused());
  EXPECT_THAT(host.confirmations,
              ElementsAre("ACHTUNG:\nSoll der Abgleich für Fensterwert -1- durchgeführt werden ?\n"));
  EXPECT_TRUE(device.frames.empty());
  EXPECT_THAT(Log(), ElementsAre("kept"));

  app.WarningsEnabled = false;
  device.ack = 0x00;
  const Outcome outcome = RunCalibrationCommand(app, *FindCalibrationCommand("DAC_MIN"));
  EXPECT_EQ(outcome.reason(), "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!");
  EXPECT_THAT(Log(), ElementsAre("kept", "-> DAC Min wird ausgeführt !",
                                 "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"));
  EXPECT_THAT(host.beeps, ElementsAre(MB_ICONWARNING));
  EXPECT_THAT(Frames(), Not(Contains(ReadOutFrame)));
  EXPECT_TRUE(app.form.bbDAC_Min.visible());
  EXPECT_TRUE(app.form.enabled());
}

TEST_F(CalibrationTest, ASuccessWithTraceClearsTheLogForTheTraceLine) {
  app.device.SetTraceEnabled(true);
  app.Log("old");
  std::vector<std::string> beforeTheReadOut;
  const auto answer = ftd.respond;
  ftd.respond = [&, answer](const Bytes& w) {
    if (w == ReadOutFrame) beforeTheReadOut = Log();
    return answer(w);
  };
  bbAbgleich1Click(app);
  EXPECT_THAT(beforeTheReadOut, ElementsAre("Read: 193, 1"));
  EXPECT_EQ(Log().back(), "Gerät wurde ausgelesen!");
}

TEST_F(CalibrationTest, WithoutAnAdapterOnlyTheStartLineAndWhatHelps) {
  ftd.adapters.clear();
  const Outcome outcome = RunCalibrationCommand(app, *FindCalibrationCommand("REF"));
  EXPECT_TRUE(outcome.failed());
  EXPECT_THAT(Log(), ElementsAre("-> Referenzwertübernahme wird ausgeführt !",
                                 "Kein Adapter mit Port-ID 1 gefunden, bitte Ports suchen !"));
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
  EXPECT_TRUE(app.form.bbAbgleichRef.visible());
  EXPECT_TRUE(app.form.enabled());
}

std::vector<int> PulseWidthsWritten(const std::vector<Bytes>& frames) {
  std::vector<int> out;
  for (const Bytes& f : frames)
    if (f[1] == 0x02) out.push_back(f[0]);
  return out;
}

TEST_F(CalibrationTest, AdjustmentRuns) {
  const Bytes dacMax{0xC5, 0xFF, 0xC4}, reference{0xC6, 0xFF, 0xC5};
  struct Case {
    const char* name;
    int start, target;
    bool reached;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"target 0, reached at once", 3, 0, true, {3}},
      {"reached mid-way", 0, 45, true, {0, 1, 2, 3, 4, 5}},
      {"equal counts as reached", 2, 20, true, {2}},
      {"never reached", 34, 1023, false, {34, 35, 36}},
      {"start above 36", 37, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.frames.clear();
    app.form.Memo1.Clear();
    const Outcome outcome = RunAutoAdjustment(app, c.start, c.target);
    EXPECT_EQ(outcome.ok(), c.reached);
    const std::vector<Bytes> frames = Frames();
    EXPECT_EQ(PulseWidthsWritten(frames), c.widths);
    const auto log = Log();
    const int successes = static_cast<int>(std::count(log.begin(), log.end(), "Abgleichwert erfolgreich erreicht!"));
    const int failures = static_cast<int>(
        std::count(log.begin(), log.end(), "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
    EXPECT_EQ(successes, c.reached ? 1 : 0);
    EXPECT_EQ(failures, !c.reached && !c.widths.empty() ? 1 : 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), dacMax), c.reached ? 1 : 0);
    // Every path ends with the reference calibration and a read-out.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[frames.size() - 3], reference);
    EXPECT_EQ(frames.back(), ReadOutFrame);
  }
}

TEST_F(CalibrationTest, TheSettlingPauseFollowsTheAveraging) {
  for (int item = -1; item <= 6; ++item) {
    SCOPED_TRACE(item);
    app.form.cbZyklen.setItemIndex(item);
    device.frames.clear();
    RunAutoAdjustment(app, 36, 0);
    // The write of cell 2, then the read-out after the settling pause.
    ASSERT_GE(device.frames.size(), 2u);
    EXPECT_EQ(device.frames[0].first[1], 0x02);
    EXPECT_EQ(device.frames[1].second - device.frames[0].second, item < 0 ? 180 : 300 + 120 * item);
  }
}

TEST_F(CalibrationTest, TheAdjustmentsCalibrationsAskWhileWarningsAreOn) {
  app.WarningsEnabled = true;
  host.answers = {false, true};  // No to the DAC maximum, Yes to the reference
  EXPECT_TRUE(RunAutoAdjustment(app, 0, 0).ok());
  EXPECT_THAT(host.confirmations,
              ElementsAre("ACHTUNG:\nSoll der Abgleich für DAC Max durchgeführt werden ?\n",
                          "ACHTUNG:\nSoll der Abgleich für den Referenzwert durchgeführt werden ?\n"));
  const std::vector<Bytes> frames = Frames();
  EXPECT_THAT(frames, Not(Contains(Bytes{0xC5, 0xFF, 0xC4})));
  EXPECT_THAT(frames, Contains(Bytes{0xC6, 0xFF, 0xC5}));
}

// While the adjustment runs, its group's caption says which step it is at and what that step
// measured, the progress bar follows the steps, and what the window refuses meanwhile looks
// disabled; the target stays usable. Afterwards everything is as the adjustment's read-outs
// left it.
TEST_F(CalibrationTest, TheAdjustmentShowsItsProgressAndHoldsWhatItRefuses) {
  MainForm& f = app.form;
  const std::vector<Control*> refused{&f.bbConnect, &f.bbSearchCom, &f.bbRead,   &f.sbAbfrage,
                                      &f.bbSend,    &f.bbAbgleich,  &f.bbLoad,   &f.bbSave,
                                      &f.bbUpdate,  &f.bbAbgleichRef, &f.bInfo,  &app.form2.bWrite};
  for (Control* c : refused) c->setEnabled(true);
  f.gbSetupWindows.setEnabled(true);
  f.bbSend.setEnabled(false);
  f.udZielwert.setPosition(45);  // reached at the sixth step: 10 counts a step
  device.silentAt = 2;            // the third step measures nothing

  // The caption as the window shows it: at each read-out's round of window events.
  std::vector<std::string> captions;
  std::vector<int> bar;
  f.pbAktiv.onChanged = [&](Control& c) {
    const auto& b = static_cast<ProgressBar&>(c);
    if (b.visible() && b.max() == 37 && (bar.empty() || bar.back() != b.position()))
      bar.push_back(b.position());
  };
  int rounds = 0;
  host.onProcessMessages = [&] {
    ++rounds;
    if (captions.empty() || captions.back() != f.gbAbgleich.caption())
      captions.push_back(f.gbAbgleich.caption());
    for (const Control* c : refused) EXPECT_FALSE(c->effectivelyEnabled()) << c->name();
    f.bbConnect.Click();  // dropped, as it looks
    // The target can be changed between the calibrations of the end, which lock the window.
    if (f.enabled()) {
      EXPECT_TRUE(f.udZielwert.effectivelyEnabled());
      EXPECT_TRUE(f.edZielwert.effectivelyEnabled());
    }
    EXPECT_TRUE(f.pbAktiv.visible());
  };
  EXPECT_TRUE(RunAutoAdjustment(app, 0).ok());
  EXPECT_GT(rounds, 6);

  // Each step under way with the measurement before it.
  std::vector<std::string> expected{"Abgleich: Schritt 1 von höchstens 37"};
  for (int step = 2; step <= 6; ++step)
    expected.push_back("Abgleich: Schritt " + std::to_string(step) + " von höchstens 37, zuletzt " +
                       (step == 4 ? std::string("keine Messung")
                                  : "ADC " + std::to_string(10 * (step - 2)) + ", Ziel 45"));
  // Reached: the calibrations of the end and the last read-out show what the sixth measured.
  expected.push_back("Abgleich: Schritt 6 von höchstens 37, zuletzt ADC 50, Ziel 45");
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(f.gbAbgleich.caption(), "Abgleich");
  EXPECT_EQ(bar, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(f.pbAktiv.visible());
  // No connect started in the middle (its restart would have driven the control lines).
  EXPECT_TRUE(ftd.bitModes.empty());
  for (const Control* c : refused) {
    EXPECT_FALSE(c->held()) << c->name();
    EXPECT_TRUE(c->effectivelyEnabled()) << c->name();  // Send: by the read-outs that came through
  }
}

// Against the simulated device: its measurement rises with the pulse width, and its
// calibrations change what the next read-out shows.
TEST(CalibrationOnTheSimulatedDevice, AdjustmentConvergesAndCalibrationsShowInTheReadOut) {
  VirtualClock clock;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app(*bench, host, clock);
  app.WarningsEnabled = false;
  ASSERT_TRUE(ConnectDevice(app).ok());
  const SimDevice& device = *bench->FindDevice(1);

  const int reachable = BigEndian16(&Internal(app.device).link().ReplyBuffer()[32]) + 40;
  EXPECT_TRUE(RunAutoAdjustment(app, 0, reachable).ok());
  EXPECT_THAT(app.form.Memo1.lines(), Contains("Abgleichwert erfolgreich erreicht!"));
  EXPECT_GT(device.Cell(2), 0);
  EXPECT_EQ(app.form.udOn.position(), device.Cell(2));

  app.form.Memo1.Clear();
  EXPECT_TRUE(RunCalibrationCommand(app, *FindCalibrationCommand("DAC_MIN")).ok());
  EXPECT_EQ(app.form.udDAC_Min.position(), BigEndian16(&app.DeviceImage[24]));
  EXPECT_EQ(app.form.udDAC_Min.position(), device.Cell(24) * 256 + device.Cell(25));
  EXPECT_TRUE(RunCalibrationCommand(app, *FindCalibrationCommand("W1")).ok());
  EXPECT_EQ(app.form.udW1Min.position(), device.Cell(3));
  EXPECT_EQ(app.form.udW1Max.position(), device.Cell(4));
}

}  // namespace
}  // namespace tq58::test
