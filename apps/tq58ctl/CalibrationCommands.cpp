// calibrate, adjust.

#include <cjson/cJSON.h>

#include <memory>

#include "tq58/Calibration.h"
#include "tq58/Connection.h"
#include "tq58/SetupFields.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "tq58ctl/ReadReport.h"

namespace tq58 {

namespace {

// What the calibration brought, also when it failed: the byte the device acknowledged with, when
// one came. Within another object (the adjustment's) a failure names its kind; the command's own
// object has its error member.
cJSON* CalibratedObject(const Result<Calibrated>& calibrated, bool withFailure = true) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddBoolToObject(o, "ok", calibrated.ok());
  if (const Calibrated* learned = calibrated.learned()) {
    cJSON_AddNumberToObject(o, "acknowledgement", learned->acknowledgement);
    if (learned->readOut)
      cJSON_AddItemToObject(
          o, "readOut",
          ReadReportObject(ReadReport{std::span<const std::uint8_t, 32>(learned->readOut->setup),
                                      learned->readOut->live}));
  }
  if (!calibrated.ok() && withFailure)
    cJSON_AddStringToObject(o, "failure", FailureKindName(calibrated.failure().kind));
  return o;
}

// Calibrations run on a connected device: the connect restarts it into its configuration mode.
int Calibration(CtlContext& c, const CalibrationCommand& command) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  // Asked before the connect, so that a refusal leaves the device as it was.
  if (!ConfirmCalibration(c.device, command)) return ExitStatus(Outcome::Refused(), c);
  const Result<Connection> connected = Connect(c.device);
  if (!connected) return ExitStatus(connected, c);
  const Result<Calibrated> calibrated = Calibrate(c.device, command, {.confirmed = true});
  c.json.Text("function", command.name);
  c.json.Adopt(CalibratedObject(calibrated, false));
  return ExitStatus(calibrated, c);
}

// The averaging of the settling pauses as the window's editor would show it after the device's
// last read-out: the device's own, or none when its value has no item.
int Averaging(const Device& device) {
  const SetupField& zyklen = setupfield::Named("Zyklen");
  const int value = FieldValue(zyklen, device.lastReadOut.cells);
  return value >= 0 && value < static_cast<int>(zyklen.items.size()) ? value : -1;
}

int Adjustment(CtlContext& c, int start, int target) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  Device& device = c.device;
  // Both calibrations' questions before anything is touched: nobody waits at a terminal in the
  // middle of a run that has stepped the device already. Each answer applies where its
  // calibration falls.
  const AdjustmentAnswers answers = AskAdjustmentQuestions(device);
  const Result<Connection> connected = Connect(device);
  if (!connected) return ExitStatus(connected, c);
  AdjustmentOptions options;
  options.start = start;
  options.target = target;
  options.averagingNow = [&device] { return Averaging(device); };
  options.answered = answers;
  const Result<Adjusted> adjusted = Adjust(device, options);
  if (adjusted) {
    const Adjusted& a = adjusted.value();
    c.json.Flag("reached", a.reached);
    if (a.pulseWidth) c.json.Number("pulseWidth", *a.pulseWidth);
    if (a.measured) c.json.Number("measured", *a.measured);
    cJSON* steps = cJSON_AddArrayToObject(c.json.root(), "steps");
    for (const AdjustmentStep& step : a.steps) {
      cJSON* s = cJSON_CreateObject();
      cJSON_AddNumberToObject(s, "pulseWidth", step.pulseWidth);
      if (step.measured) cJSON_AddNumberToObject(s, "measured", *step.measured);
      cJSON_AddItemToArray(steps, s);
    }
    if (a.dacMax) c.json.Object("dacMax", CalibratedObject(*a.dacMax));
    if (a.reference) c.json.Object("reference", CalibratedObject(*a.reference));
  }
  const Outcome outcome = AdjustmentOutcome(adjusted, c.catalogue);
  // A calibration the user declined leaves the device unadjusted: not a success to a script.
  if (outcome.ok() && (!answers.dacMax || !answers.reference)) return ExitStatus(Outcome::Refused(), c);
  return ExitStatus(outcome, c);
}

}  // namespace

void AddCalibrationCommands(const AddCommand& add, CtlOptions&) {
  auto name = std::make_shared<std::string>();
  std::vector<std::string> names;
  for (const CalibrationCommand& command : CalibrationCommands()) names.push_back(command.name);
  add("calibrate", "connect and run one of the device's calibration functions",
      [name](CtlContext& c) { return Calibration(c, *FindCalibrationCommand(*name)); })
      ->add_option("FUNCTION", *name, "W1, W2, W3 (windows), DAC_MIN, DAC_MAX or REF (reference)")
      ->required()
      ->check(CLI::IsMember(names));

  auto start = std::make_shared<int>(0);
  auto target = std::make_shared<int>(0);
  CLI::App* adjust = add(
      "adjust", "connect and raise the pulse width from START until the measurement reaches TARGET",
      [start, target](CtlContext& c) { return Adjustment(c, *start, *target); });
  adjust->add_option("START", *start, "the first pulse-width step, 0 to 34")
      ->required()
      ->check(CLI::Range(0, 34));
  adjust->add_option("TARGET", *target, "the ADC value to reach, 0 to 1023")
      ->required()
      ->check(CLI::Range(0, 1023));
}

}  // namespace tq58
