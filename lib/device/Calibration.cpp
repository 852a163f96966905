#include "tq58/Calibration.h"

#include <algorithm>
#include <string>

#include "device/DeviceInternals.h"
#include "tq58/Format.h"
#include "tq58/ReadOut.h"
#include "tq58/SetupFields.h"

namespace tq58 {

namespace {

constexpr CalibrationCommand Commands[] = {
    {"W1", "bbAbgleich1", protocol::CalibrateW1,
     "ACHTUNG:\nSoll der Abgleich für Fensterwert -1- durchgeführt werden ?\n",
     "-> Abgleich -1- wird ausgeführt !", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {"W2", "bbAbgleich2", protocol::CalibrateW2,
     "ACHTUNG:\nSoll der Abgleich für Fensterwert -2- durchgeführt werden ?\n",
     "-> Abgleich -2- wird ausgeführt !", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {"W3", "bbAbgleich3", protocol::CalibrateW3,
     "ACHTUNG:\nSoll der Abgleich für Fensterwert -3- durchgeführt werden ?\n",
     "-> Abgleich -3- wird ausgeführt !", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {"DAC_MIN", "bbDAC_Min", protocol::CalibrateDacMin, "ACHTUNG:\nSoll der Abgleich für DAC Min durchgeführt werden ?\n",
     "-> DAC Min wird ausgeführt !", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {"DAC_MAX", "bbDAC_Max", protocol::CalibrateDacMax, "ACHTUNG:\nSoll der Abgleich für DAC Max durchgeführt werden ?\n",
     "-> DAC Max wird ausgeführt !", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {"REF", "bbAbgleichRef", protocol::CalibrateRef,
     "ACHTUNG:\nSoll der Abgleich für den Referenzwert durchgeführt werden ?\n",
     "-> Referenzwertübernahme wird ausgeführt !", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
};

enum Row { W1, W2, W3, DacMin, DacMax, Ref };

// The pulse width's field. The adjustment tries one step beyond the editor's range; the editor
// then shows the step as its largest position.
constexpr const SetupField& PulseWidth = setupfield::Named("On");
constexpr int LastStep = PulseWidth.max + 1;

// After the read-out of each step, before its measurement is compared.
constexpr Millis AfterTheStepsReadOut = 50;

Failure::Kind UnacknowledgedKind(Reply::Status status) {
  switch (status) {
    case Reply::Status::NoAdapter: return Failure::Kind::NoAdapter;
    case Reply::Status::Lost: return Failure::Kind::AdapterLost;
    case Reply::Status::BadCheck: return Failure::Kind::WrongAnswer;
    case Reply::Status::Short:
    case Reply::Status::Ok: break;
  }
  return Failure::Kind::NoAnswer;
}

}  // namespace

std::span<const CalibrationCommand> CalibrationCommands() { return Commands; }

const CalibrationCommand* FindCalibrationCommand(std::string_view name) {
  const auto* it = std::find_if(std::begin(Commands), std::end(Commands),
                                [name](const CalibrationCommand& c) { return c.name == name; });
  return it == std::end(Commands) ? nullptr : it;
}

const CalibrationCommand& DacMaxCalibration() { return Commands[DacMax]; }
const CalibrationCommand& ReferenceCalibration() { return Commands[Ref]; }

Question CalibrationQuestion(const CalibrationCommand& command) {
  Question question;
  question.kind = Question::Kind::Calibration;
  question.text = LogLine::Msg(command.confirmation);
  return question;
}

bool ConfirmCalibration(Device& device, const CalibrationCommand& command) {
  return device.Ask(CalibrationQuestion(command));
}

Result<Calibrated> Calibrate(Device& device, const CalibrationCommand& command,
                             CalibrationOptions options) {
  if (!options.confirmed && !ConfirmCalibration(device, command))
    return Failure{Failure::Kind::Refused, LogLine::Msg("abgelehnt"), false};
  Internal(device).Begin(Operation::Calibration);
  Internal(device).Calibrating(command, true);
  const auto done = [&](Result<Calibrated> result) {
    Internal(device).Calibrating(command, false);
    Internal(device).End(Operation::Calibration);
    return result;
  };
  Link& link = Internal(device).link();
  Internal(device).Log(LogLine::Msg(command.startLine));
  if (!Internal(device).EnsureAdapterOpen()) return done(Internal(device).NoAdapter());
  if (const Result<Done> kept = Internal(device).BackUpSetup(); !kept) return done(kept.failure());

  // One function frame, its echo, the one-byte acknowledgement: the function code.
  const Reply reply = link.Exchange(command.device);
  if (!reply.ok()) {
    const Failure failure =
        Internal(device).Fail(UnacknowledgedKind(reply.status), LogLine::Msg(command.failureLine));
    Internal(device).Warn();
    // A byte that is not the function code is what the device acknowledged with.
    if (reply.complete()) return done(Result<Calibrated>(failure, Calibrated{reply.bytes[0], {}}));
    return done(failure);
  }
  Calibrated calibrated;
  calibrated.acknowledgement = reply.bytes[0];
  if (link.TraceEnabled()) {
    Internal(device).ClearLog();
    // The device answers one byte only; the second number is how many bytes the
    // acknowledgement read brought, which is what a technician checks first when a
    // calibration misbehaves.
    Internal(device).Trace(
        Format("Read: %d, %d", {static_cast<long long>(calibrated.acknowledgement), 1LL}));
  }
  // The device measures; the read-out after it reports what the calibration changed.
  link.Pause(command.device.settle);
  if (const Result<ReadOutData> readOut = ReadOut(device, {})) calibrated.readOut = readOut.value();
  return done(calibrated);
}

int AdjustmentPulseWidthCell() { return PulseWidth.cell; }
int AdjustmentLastStep() { return LastStep; }

Millis SettlingPause(int averagingIndex) {
  return averagingIndex < 0 ? 180 : averagingIndex * 120 + 300;
}

AdjustmentAnswers AskAdjustmentQuestions(Device& device) {
  AdjustmentAnswers answers;
  answers.dacMax = ConfirmCalibration(device, Commands[DacMax]);
  answers.reference = ConfirmCalibration(device, Commands[Ref]);
  return answers;
}

Result<Adjusted> Adjust(Device& device, const AdjustmentOptions& options) {
  Internal(device).Begin(Operation::Adjustment);
  const auto done = [&](Result<Adjusted> result) {
    Internal(device).End(Operation::Adjustment);
    return result;
  };
  // One backup before the first pulse width, for the calibrations at the end as well.
  if (const Result<Done> kept = Internal(device).BackUpSetup(); !kept) return done(kept.failure());
  const DeviceBackupCover covered(device);

  Link& link = Internal(device).link();
  const auto settle = [&] {
    link.Pause(SettlingPause(options.averagingNow ? options.averagingNow() : options.averaging));
  };
  const auto target = [&] { return options.targetNow ? options.targetNow() : options.target; };
  // A calibration of the end: asked as it comes, or with the answer given before the run.
  const auto calibrate = [&](const CalibrationCommand& command,
                             bool AdjustmentAnswers::*answer) -> Result<Calibrated> {
    if (!options.answered) return Calibrate(device, command);
    if (!((*options.answered).*answer))
      return Failure{Failure::Kind::Refused, LogLine::Plain("refused"), false};
    return Calibrate(device, command, {.confirmed = true});
  };
  Adjusted adjusted;
  for (int s = options.start; s <= LastStep; ++s) {
    Internal(device).Progress(Operation::Adjustment, s, LastStep);
    if (Internal(device).EnsureAdapterOpen())
      link.WriteCell(static_cast<std::uint8_t>(PulseWidth.cell), static_cast<std::uint8_t>(s & 0xFF));
    settle();
    // Only a read-out that came through measured anything: an earlier one, or a reply with a
    // bad checksum, would claim a target the device never reached.
    const Result<ReadOutData> readOut = ReadOut(device, {.quiet = true});
    link.Pause(AfterTheStepsReadOut);
    AdjustmentStep& step = adjusted.steps.emplace_back(AdjustmentStep{s, std::nullopt});
    if (readOut) step.measured = readOut->live.ADC;
    adjusted.pulseWidth = s;
    const int goal = target();
    Internal(device).NotifyObservers([&](DeviceObserver& o) { o.OnAdjustmentStep(step, goal); });
    if (step.measured && goal <= *step.measured) {
      adjusted.reached = true;
      Internal(device).Log("Abgleichwert erfolgreich erreicht!");
      adjusted.dacMax = calibrate(Commands[DacMax], &AdjustmentAnswers::dacMax);
      break;
    }
    if (s >= LastStep)
      Internal(device).Log("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!");
  }
  settle();
  adjusted.reference = calibrate(Commands[Ref], &AdjustmentAnswers::reference);
  settle();
  if (const Result<ReadOutData> last = ReadOut(device, {.quiet = true}))
    adjusted.measured = last->live.ADC;
  return done(adjusted);
}

Outcome AdjustmentOutcome(const Result<Adjusted>& result, const Catalogue& catalogue) {
  if (!result) return OutcomeOf(result, catalogue);
  const Adjusted& adjusted = result.value();
  if (adjusted.steps.empty())
    return Outcome::FailedQuietly(Format(catalogue.Lookup("der Startwert liegt über %d"),
                                         {static_cast<long long>(AdjustmentLastStep())}));
  if (!adjusted.reached)
    return Outcome::Failed(catalogue.Lookup("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
  for (const std::optional<Result<Calibrated>>* run : {&adjusted.dacMax, &adjusted.reference})
    if (*run && !(*run)->ok() && !(*run)->refused()) return OutcomeOf(**run, catalogue);
  return Outcome::Ok();
}

}  // namespace tq58
