// The calibrations and the automatic adjustment of the device library used alone: a Device
// over the simulated bench on the virtual clock, an observer writing down what it is told, a
// policy answering the questions. No App, no window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimDevice.h"
#include "tq58/Calibration.h"
#include "tq58/Clock.h"
#include "tq58/Connection.h"
#include "tq58/Device.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// What the device told, one line an event: "log <msgid>", "begin calibration",
// "calibration W1 on", "progress adjustment 3/37", "warning", ...
class Recorder final : public DeviceObserver {
 public:
  // One list for all kinds of event, so a test can check the order between log lines, progress and
  // calibrations.
  std::vector<std::string> events;
  // The same log lines as objects, for looking up a msgid without the "log " in front.
  std::vector<LogLine> lines;

  void OnLog(const LogLine& line) override {
    lines.push_back(line);
    events.push_back("log " + line.text);
  }
  void OnTrace(const std::string& line) override { events.push_back("trace " + line); }
  void OnLogCleared() override { events.push_back("cleared"); }
  void OnBegin(Operation op) override { events.push_back(std::string("begin ") + OperationName(op)); }
  void OnEnd(Operation op) override { events.push_back(std::string("end ") + OperationName(op)); }
  void OnProgress(Operation op, int done, int total) override {
    events.push_back(std::string("progress ") + OperationName(op) + " " + std::to_string(done) +
                     "/" + std::to_string(total));
  }
  void OnWarning() override { events.push_back("warning"); }
  void OnCalibration(const CalibrationCommand& command, bool running) override {
    events.push_back(std::string("calibration ") + command.name + (running ? " on" : " off"));
  }

  // The events that start with `prefix`, in order.
  std::vector<std::string> Only(const std::string& prefix) const {
    // Comparing at position 0 only keeps "begin calibration" out of Only("calibration "), which is
    // meant for the on and off events of single calibrations.
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  bool Logged(const std::string& msgid) const {
    // Compares the msgid alone; arguments of the line play no part.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& l) { return l.text == msgid; });
  }
};

// Answers every question with `yes`, and keeps the questions.
class Policy final : public QuestionPolicy {
 public:
  bool yes = true;
  std::vector<Question> asked;
  // The question is kept before the answer is given, so a refused one is found in the list as
  // well.
  bool Ask(const Question& question) override {
    asked.push_back(question);
    return yes;
  }
};

// A connected device on a simulated bench of its own, its events written down from then on.
struct Bench {
  // The recorder subscribes last, so the events of connecting do not appear in its lists and a
  // test's first event is its own. The check is an EXPECT because gtest's ASSERT macros return
  // from the function and cannot be used in a constructor.
  Bench() : bench(MakeSimulatedBench(clock)), device(*bench, clock) {
    device.SetQuestionPolicy(&policy);
    EXPECT_TRUE(Connect(device).ok());
    device.Subscribe(recorder);
  }
  SimDevice& Sim() { return *bench->FindDevice(1); }

  // Members are initialised in the order they are declared, not in that of the constructor's list.
  // The bench is made with the clock and the device with both, so these three must keep this
  // order.
  VirtualClock clock;
  std::unique_ptr<SimBench> bench;
  Device device;
  Policy policy;
  Recorder recorder;
};

// The fixture is itself a Bench, so its test reaches device, policy and recorder by their plain
// names. The other tests build a Bench of their own, several of them a new one for each case.
class LibraryCalibrationTest : public ::testing::Test, public Bench {};

TEST_F(LibraryCalibrationTest, EachCalibrationIsAcknowledgedWithItsCodeAndTheReadOutShowsItsWork) {
  const struct {
    const char* name;
    std::uint8_t code;
    // Empty for REF: no cell is checked for it, only its code, its events and its read-out.
    std::vector<int> cells;  // what the device's calibration writes
  } rows[] = {{"W1", 0xC1, {3, 4}},        {"W2", 0xC2, {5, 6}},      {"W3", 0xC3, {7, 8}},
              {"DAC_MIN", 0xC4, {24, 25}}, {"DAC_MAX", 0xC5, {26, 27}}, {"REF", 0xC6, {}}};
  // Ties the table to the library's list: a calibration added there stops the test here until it
  // has a row.
  ASSERT_EQ(CalibrationCommands().size(), std::size(rows));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CalibrationCommand& command = *FindCalibrationCommand(row.name);
    // All rows share one device, so the recordings are emptied for each; otherwise the checks by
    // position below would meet the events of the row before.
    recorder.events.clear();
    policy.asked.clear();
    // A value no calibration writes (windows are percentages, DAC values ten bits).
    for (int cell : row.cells) Sim().SetCell(cell, 0xEE);
    const Result<Calibrated> result = Calibrate(device, command);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->acknowledgement, row.code);
    ASSERT_TRUE(result->readOut.has_value());
    // The read-out after the calibration brings the cells the device has just written.
    for (int cell : row.cells) {
      EXPECT_NE(Sim().Cell(cell), 0xEE) << cell;
      EXPECT_EQ(result->readOut->setup[static_cast<std::size_t>(cell)], Sim().Cell(cell)) << cell;
    }
    // The device object keeps the same read-out as its latest, so the caller's result and
    // lastReadOut agree.
    EXPECT_EQ(device.lastReadOut.cells, result->readOut->setup);
    EXPECT_EQ(result->readOut->deviceId, Sim().Id());

    // One question for each calibration, with the confirmation text of its own command.
    ASSERT_EQ(policy.asked.size(), 1u);
    EXPECT_EQ(policy.asked[0].kind, Question::Kind::Calibration);
    EXPECT_EQ(policy.asked[0].text, LogLine::Msg(command.confirmation));
    // The question leaves no event: the recording starts with the operation itself.
    EXPECT_EQ(recorder.events.front(), "begin calibration");
    EXPECT_EQ(recorder.events[1], std::string("calibration ") + row.name + " on");
    EXPECT_EQ(recorder.events[2], std::string("log ") + command.startLine);
    // The off event comes just before the end of the operation, so each calibration is enclosed by
    // its operation.
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], std::string("calibration ") + row.name + " off");
    EXPECT_EQ(recorder.events.back(), "end calibration");
    // Exactly two log lines, the start line and then the line of the read-out; a calibration that
    // works writes nothing else.
    EXPECT_THAT(recorder.Only("log "),
                ElementsAre(std::string("log ") + command.startLine, "log Gerät wurde ausgelesen!"));
    EXPECT_THAT(recorder.events, Not(Contains("warning")));
  }
}

TEST(LibraryCalibration, ARefusalSendsNothingAndEachFailureOfTheDeviceHasItsKind) {
  struct Case {
    const char* name;
    // Runs on a bench already connected and before the calibration, so the faults meet the
    // calibration's traffic and not that of connecting.
    std::function<void(Bench&)> arrange;
    Failure::Kind kind;
    bool failureLine;  // the reason is the row's failure line, logged, with a warning
    bool sent;         // the function frame went out
  };
  const Case cases[] = {
      {"the policy says No", [](Bench& b) { b.policy.yes = false; }, Failure::Kind::Refused, false,
       false},
      {"acknowledged with another byte",
       [](Bench& b) { b.Sim().Faults().WrongCalibrationAck(0x00, 1); }, Failure::Kind::WrongAnswer,
       true, true},
      {"a silent device", [](Bench& b) { b.Sim().Faults().silent = true; },
       Failure::Kind::NoAnswer, true, true},
      {"no adapter with that port ID", [](Bench& b) {
         // The port opened by connecting is closed first, so the calibration has to open the one
         // selected now, and none of the bench's adapters has that ID.
         b.device.ClosePort();
         b.device.SelectPort(9);
       },
       Failure::Kind::NoAdapter, false, false},
      {"the adapter pulled out on the function frame",
       [](Bench& b) { b.bench->Adapter(0).UnplugOnWrite(1); }, Failure::Kind::AdapterLost, true,
       false},
      {"the setup cannot be kept",
       [](Bench& b) {
         // The backup hook reports failure. Together with WithoutBackup::Refuse this ends the
         // calibration before its function frame.
         b.device.backup = [](std::uint16_t, const SetupCells&) {
           return BackupResult{false, "disk full"};
         };
         b.device.withoutBackup = WithoutBackup::Refuse;
       },
       Failure::Kind::NotBackedUp, false, false},
  };
  const CalibrationCommand& command = *FindCalibrationCommand("W2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each case, so a fault or a pulled adapter does not reach into the next one.
    Bench b;
    c.arrange(b);
    // W2 writes cells 5 and 6. Their values from before the call show later whether the device has
    // calibrated.
    const std::uint8_t w2Min = b.Sim().Cell(5), w2Max = b.Sim().Cell(6);
    const Result<Calibrated> result = Calibrate(b.device, command);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().kind, c.kind) << FailureKindName(result.failure().kind);
    EXPECT_EQ(b.recorder.Logged(command.failureLine), c.failureLine);
    // Both sides are truth values: the reason must be the command's failure line in the rows that
    // say so, and must be something else in the others.
    EXPECT_EQ(result.failure().reason == LogLine::Msg(command.failureLine), c.failureLine);
    // The adapter's absence is said by its hint, not as a line of the failure.
    EXPECT_EQ(result.failure().logged, c.kind != Failure::Kind::NoAdapter &&
                                           c.kind != Failure::Kind::Refused);
    // The condition reads as (failureLine or NotBackedUp) ? 1 : 0. A setup that cannot be kept
    // gives a warning too, although its reason is not the command's failure line.
    EXPECT_EQ(std::count(b.recorder.events.begin(), b.recorder.events.end(), "warning"),
              c.failureLine || c.kind == Failure::Kind::NotBackedUp ? 1 : 0);
    // Nothing claims a read-out that was not made.
    EXPECT_FALSE(b.recorder.Logged("Gerät wurde ausgelesen!"));
    // The policy is asked before the operation begins, so a No leaves not even a begin or end
    // event.
    if (c.kind == Failure::Kind::Refused) {
      EXPECT_THAT(b.recorder.events, IsEmpty());
    } else {
      // The window's part comes back on every path.
      EXPECT_THAT(b.recorder.Only("calibration "),
                  ElementsAre("calibration W2 on", "calibration W2 off"));
      EXPECT_EQ(b.recorder.events.back(), "end calibration");
    }
    // Checked only where the frame did not go out. A silent device or one with a wrong
    // acknowledgement may have calibrated all the same, so nothing is said about its cells.
    if (!c.sent) {
      EXPECT_EQ(b.Sim().Cell(5), w2Min);
      EXPECT_EQ(b.Sim().Cell(6), w2Max);
    }
  }
}

TEST(LibraryCalibration, ConfirmedAsksNothing) {
  Bench b;
  // The policy would refuse, so the success can come only from the confirmation given in the
  // options.
  b.policy.yes = false;
  EXPECT_TRUE(Calibrate(b.device, *FindCalibrationCommand("REF"), {.confirmed = true}).ok());
  EXPECT_THAT(b.policy.asked, IsEmpty());
}

// The measurement takes two bytes of the reply, the high one first: 2 and 16 give 2 * 256 + 16 =
// 528.
int LastMeasurement(const Device& device) { return device.lastReadOut.reply[readout::ADC] * 256 +
                                                  device.lastReadOut.reply[readout::ADC + 1]; }

std::vector<int> PulseWidths(const Adjusted& adjusted) {
  std::vector<int> out;
  for (const AdjustmentStep& step : adjusted.steps) out.push_back(step.pulseWidth);
  return out;
}

TEST(LibraryAdjustment, RaisesThePulseWidthUntilTheTargetAndEndsWithBothCalibrations) {
  Bench b;
  int backups = 0;
  // Counts its calls and reports success, so the adjustment goes on and the number of backups can
  // be checked at the end.
  b.device.backup = [&](std::uint16_t, const SetupCells&) {
    ++backups;
    return BackupResult{true, "kept"};
  };
  // Set above the measurement taken when connecting. The run itself starts from pulse width 0 and
  // climbs from there.
  const int target = LastMeasurement(b.device) + 40;
  const Result<Adjusted> result = Adjust(b.device, {.start = 0, .target = target});
  ASSERT_TRUE(result.ok());
  const Adjusted& a = result.value();
  ASSERT_TRUE(a.reached);
  // With fewer than two steps the comparison of neighbouring measurements below would check
  // nothing.
  ASSERT_GE(a.steps.size(), 2u);
  for (std::size_t i = 0; i < a.steps.size(); ++i) {
    SCOPED_TRACE(i);
    // The start is 0 and the width rises by one a step, so the index of a step is its pulse width.
    EXPECT_EQ(a.steps[i].pulseWidth, static_cast<int>(i));
    ASSERT_TRUE(a.steps[i].measured.has_value());
    // Each step below the target but the last; the measurement follows the pulse width.
    EXPECT_EQ(*a.steps[i].measured >= target, i + 1 == a.steps.size());
    if (i > 0) {
      EXPECT_GT(*a.steps[i].measured, *a.steps[i - 1].measured);
    }
  }
  EXPECT_EQ(a.pulseWidth, a.steps.back().pulseWidth);
  // The device keeps the pulse width that reached the target.
  EXPECT_EQ(b.Sim().Cell(AdjustmentPulseWidthCell()), a.steps.back().pulseWidth);
  // Two things are checked in each: that the calibration took its turn at all, and that it
  // succeeded. Hence also the double access below, first through the optional and then through the
  // Result.
  ASSERT_TRUE(a.dacMax && a.dacMax->ok());
  EXPECT_EQ((*a.dacMax)->acknowledgement, 0xC5);
  ASSERT_TRUE(a.reference && a.reference->ok());
  EXPECT_EQ((*a.reference)->acknowledgement, 0xC6);
  ASSERT_TRUE(a.measured.has_value());
  // The final value is that of the device's latest read-out, not that of the step that reached the
  // target.
  EXPECT_EQ(*a.measured, LastMeasurement(b.device));

  // One backup covers the calibrations it runs, and the cover ends with it.
  EXPECT_EQ(backups, 1);
  // A later write must therefore make a backup of its own.
  EXPECT_FALSE(b.device.setupBackedUp);
  // Each step is its progress, the pulse width of the last step as the total.
  std::vector<std::string> progress;
  for (const AdjustmentStep& step : a.steps)
    progress.push_back("progress adjustment " + std::to_string(step.pulseWidth) + "/" +
                       std::to_string(AdjustmentLastStep()));
  EXPECT_EQ(b.recorder.Only("progress "), progress);
  const std::vector<std::string>& e = b.recorder.events;
  EXPECT_EQ(e.front(), "begin adjustment");
  EXPECT_EQ(e.back(), "end adjustment");
  const auto at = [&](const std::string& event) { return std::find(e.begin(), e.end(), event) - e.begin(); };
  // The order of a successful end: the target is announced, DAC_MAX runs to its end, and only then
  // REF starts.
  EXPECT_LT(at("log Abgleichwert erfolgreich erreicht!"), at("calibration DAC_MAX on"));
  EXPECT_LT(at("calibration DAC_MAX off"), at("calibration REF on"));
  EXPECT_FALSE(b.recorder.Logged("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
}

TEST(LibraryAdjustment, UnreachedAndStartAboveTheLastStep) {
  const int last = AdjustmentLastStep();
  struct Case {
    int start;
    std::vector<int> widths;
    bool failureLine;
  };
  // The three rows are a few steps up to the last one, the last one alone, and a start beyond it.
  // Starting at last - 3 gives four steps, as the last pulse width is tried too.
  const Case cases[] = {{last - 3, {last - 3, last - 2, last - 1, last}, true},
                        {last, {last}, true},
                        {last + 1, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Bench b;
    const Result<Adjusted> result = Adjust(b.device, {.start = c.start, .target = 1023});
    // Missing the target is not a failure of the call; the caller has to look at reached.
    ASSERT_TRUE(result.ok());
    const Adjusted& a = result.value();
    EXPECT_FALSE(a.reached);
    EXPECT_EQ(PulseWidths(a), c.widths);
    // Without a step there is no pulse width to report, so the value is empty rather than the
    // start given.
    EXPECT_EQ(a.pulseWidth, c.widths.empty() ? std::nullopt : std::optional<int>(c.widths.back()));
    // DAC_MAX depends on the target being reached, so it did not even get its turn: the optional
    // is empty, not a refusal.
    EXPECT_FALSE(a.dacMax.has_value());
    // The reference calibration and the read-out end every adjustment.
    ASSERT_TRUE(a.reference && a.reference->ok());
    EXPECT_TRUE(a.measured.has_value());
    // A run without steps does not log the failure line, since no attempt was made.
    EXPECT_EQ(b.recorder.Logged("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"),
              c.failureLine);
    EXPECT_FALSE(b.recorder.Logged("Abgleichwert erfolgreich erreicht!"));
    EXPECT_EQ(b.recorder.Only("progress ").size(), c.widths.size());
  }
}

// A start above the last step made no step: said in the client's language.
TEST(LibraryAdjustment, AStartAboveTheLastStepIsSaidInTheCataloguesLanguage) {
  const std::string last = std::to_string(AdjustmentLastStep());
  Catalogue german;
  german.UseLanguage("de");
  // A default Adjusted has no steps and is not reached, just like a run whose start was too high,
  // so no device is needed here.
  const Result<Adjusted> noStep = Adjusted{};
  EXPECT_EQ(AdjustmentOutcome(noStep, german).reason(), "der Startwert liegt über " + last);
  EXPECT_EQ(AdjustmentOutcome(noStep, BuiltInEnglish()).reason(),
            "the start value lies above " + last);
}

TEST(LibraryAdjustment, AReadOutThatFailedMeasuredNothing) {
  Bench b;
  // The three attempts of the first step's read-out bring bad checksums: target 0 is not
  // reached by what an earlier read-out measured.
  b.Sim().Faults().CorruptReadOuts(3);
  const Result<Adjusted> result = Adjust(b.device, {.start = 5, .target = 0});
  ASSERT_TRUE(result.ok());
  const Adjusted& a = result.value();
  EXPECT_TRUE(a.reached);
  // The first step uses up all three bad replies and has no measurement, so the loop goes on; the
  // second is read cleanly, and any value satisfies target 0.
  ASSERT_THAT(PulseWidths(a), ElementsAre(5, 6));
  EXPECT_FALSE(a.steps[0].measured.has_value());
  EXPECT_TRUE(a.steps[1].measured.has_value());
  EXPECT_TRUE(b.recorder.Logged("Keine oder falsche Antwort vom Gerät !!!"));
}

TEST(LibraryAdjustment, TheLiveTargetAndAveragingAreReadWhenNeeded) {
  Bench b;
  int targetReads = 0, averagingReads = 0;
  AdjustmentOptions options;
  options.start = 10;
  options.target = 0;  // not used: the live target is
  // The first two steps see a target out of reach and the third sees 0, so the run stops at 12. A
  // target read once at the start would not end there.
  options.targetNow = [&] { return ++targetReads < 3 ? 1023 : 0; };
  options.averagingNow = [&] {
    ++averagingReads;
    return 2;
  };
  const Result<Adjusted> result = Adjust(b.device, options);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->reached);
  EXPECT_THAT(PulseWidths(result.value()), ElementsAre(10, 11, 12));
  EXPECT_EQ(targetReads, 3);
  // A settling pause after each step, before and after the reference calibration.
  EXPECT_EQ(averagingReads, 3 + 2);
}

TEST(LibraryAdjustment, DeclinedCalibrationsAreTheUsersChoice) {
  Bench b;
  b.policy.yes = false;
  const Result<Adjusted> result = Adjust(b.device, {.start = 0, .target = 0});
  // A refusal concerns the calibration alone; the adjustment as a whole still counts as done.
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->reached);
  // Both optionals are filled: a declined calibration is recorded as refused, unlike one that
  // never got its turn.
  ASSERT_TRUE(result->dacMax && result->reference);
  EXPECT_TRUE(result->dacMax->refused());
  EXPECT_TRUE(result->reference->refused());
  ASSERT_EQ(b.policy.asked.size(), 2u);
  EXPECT_EQ(b.policy.asked[0].text, LogLine::Msg(DacMaxCalibration().confirmation));
  EXPECT_EQ(b.policy.asked[1].text, LogLine::Msg(ReferenceCalibration().confirmation));
  EXPECT_THAT(b.recorder.Only("calibration "), IsEmpty());
}

TEST(LibraryAdjustment, AnswersGivenBeforeApplyWhereTheirCalibrationsFall) {
  const struct {
    // Answers collected in advance, one for each of the two calibrations; the rows are their four
    // combinations.
    AdjustmentAnswers answers;
    bool dacMaxRuns, referenceRuns;
  } cases[] = {{{true, true}, true, true},
               {{false, true}, false, true},
               {{true, false}, true, false},
               {{false, false}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.answers.dacMax << c.answers.reference);
    Bench b;
    b.policy.yes = false;  // would refuse whatever it were asked
    AdjustmentOptions options{.start = 0, .target = 0};
    options.answered = c.answers;
    const Result<Adjusted> result = Adjust(b.device, options);
    ASSERT_TRUE(result.ok());
    // With answers in the options the policy is not consulted, not even for a calibration they
    // decline.
    EXPECT_THAT(b.policy.asked, IsEmpty());
    ASSERT_TRUE(result->dacMax && result->reference);
    EXPECT_EQ(result->dacMax->ok(), c.dacMaxRuns);
    EXPECT_EQ(result->dacMax->refused(), !c.dacMaxRuns);
    EXPECT_EQ(result->reference->ok(), c.referenceRuns);
    EXPECT_EQ(result->reference->refused(), !c.referenceRuns);
    // The expected events are put together from the answers: a declined calibration leaves neither
    // on nor off.
    std::vector<std::string> calibrations;
    if (c.dacMaxRuns) calibrations.insert(calibrations.end(), {"calibration DAC_MAX on", "calibration DAC_MAX off"});
    if (c.referenceRuns) calibrations.insert(calibrations.end(), {"calibration REF on", "calibration REF off"});
    EXPECT_EQ(b.recorder.Only("calibration "), calibrations);
  }
  // Asked together, in the order the run would ask them.
  Bench b;
  // This bench's policy still has its default Yes, so both answers come back true.
  const AdjustmentAnswers answers = AskAdjustmentQuestions(b.device);
  EXPECT_TRUE(answers.dacMax && answers.reference);
  ASSERT_EQ(b.policy.asked.size(), 2u);
  EXPECT_EQ(b.policy.asked[0].text, LogLine::Msg(DacMaxCalibration().confirmation));
  EXPECT_EQ(b.policy.asked[1].text, LogLine::Msg(ReferenceCalibration().confirmation));
  // Asking alone starts no operation and tells the observers nothing.
  EXPECT_THAT(b.recorder.events, IsEmpty());
}

TEST(LibraryAdjustment, WithoutABackupNothingIsWritten) {
  Bench b;
  const std::uint8_t pulseWidth = b.Sim().Cell(AdjustmentPulseWidthCell());
  b.device.backup = [](std::uint16_t, const SetupCells&) { return BackupResult{false, "no disk"}; };
  b.device.withoutBackup = WithoutBackup::Refuse;
  // The start differs from the width in the cell, so a step that did go out would show there.
  const Result<Adjusted> result = Adjust(b.device, {.start = pulseWidth + 3, .target = 0});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().kind, Failure::Kind::NotBackedUp);
  EXPECT_EQ(b.Sim().Cell(AdjustmentPulseWidthCell()), pulseWidth);
  EXPECT_THAT(b.recorder.Only("progress "), IsEmpty());
  EXPECT_THAT(b.recorder.Only("calibration "), IsEmpty());
  // The operation is closed even though it failed before its first step.
  EXPECT_EQ(b.recorder.events.back(), "end adjustment");
}

}  // namespace
}  // namespace tq58::test
