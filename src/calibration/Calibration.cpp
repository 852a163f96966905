#include "calibration/Calibration.h"

#include <string>

namespace tq58 {

namespace {

Outcome RunNamed(App& app, const char* name) {
  return RunCalibrationCommand(app, *FindCalibrationCommand(name));
}

}  // namespace

bool ConfirmCalibration(App& app, const CalibrationCommand& command) {
  return ConfirmCalibration(app.device, command);
}

Outcome RunCalibrationCommand(App& app, const CalibrationCommand& command, bool confirmed) {
  return app.OutcomeOf(Calibrate(app.device, command, {.confirmed = confirmed}));
}

void bbAbgleich1Click(App& app) { RunNamed(app, "W1"); }
void bbAbgleich2Click(App& app) { RunNamed(app, "W2"); }
void bbAbgleich3Click(App& app) { RunNamed(app, "W3"); }
void bbDAC_MinClick(App& app) { RunNamed(app, "DAC_MIN"); }
void bbDAC_MaxClick(App& app) { RunNamed(app, "DAC_MAX"); }
void bbAbgleichRefClick(App& app) { RunNamed(app, "REF"); }

AdjustmentOptions WindowAdjustment(App& app, int start, std::optional<int> target) {
  MainForm& f = app.form;
  AdjustmentOptions options;
  options.start = start;
  options.averagingNow = [&f] { return f.cbZyklen.itemIndex(); };
  if (target)
    options.target = *target;
  else
    options.targetNow = [&f] { return f.udZielwert.position(); };
  return options;
}

Outcome RunAutoAdjustment(App& app, int start, std::optional<int> target) {
  return AdjustmentOutcome(app, Adjust(app.device, WindowAdjustment(app, start, target)));
}

Outcome AdjustmentOutcome(const App& app, const Result<Adjusted>& result) {
  if (!result) return app.OutcomeOf(result);

  // The first thing that went wrong: no step at all, the target not reached, then a
  // calibration of the end that the device did not acknowledge (one the user declined is the
  // user's choice).
  const Adjusted& adjusted = result.value();
  if (adjusted.steps.empty())
    return Outcome::FailedQuietly("the start value lies above " +
                                  std::to_string(AdjustmentLastStep()));
  if (!adjusted.reached)
    return Outcome::Failed(app._("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
  for (const std::optional<Result<Calibrated>>* run : {&adjusted.dacMax, &adjusted.reference})
    if (*run && !(*run)->ok() && !(*run)->refused()) return app.OutcomeOf(**run);
  return Outcome::Ok();
}

void bbAbgleichClick(App& app) { RunAutoAdjustment(app, app.form.udStartwert.position()); }

}  // namespace tq58
