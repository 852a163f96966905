/*
 * Runs calibration commands and the automatic adjustment on the device for the window's buttons.
 * The click handlers drop the returned Outcome; other callers can use it.
 */
#include "state/Calibration.h"

#include <string>

namespace tq58 {

namespace {

Outcome RunNamed(App& app, const char* name) {
  // The name must be one FindCalibrationCommand knows, as its result is dereferenced at once.
  return RunCalibrationCommand(app, *FindCalibrationCommand(name));
}

}  // namespace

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
  // Reads the box each time it is called, so a later choice counts too. It refers to the App's
  // form, so the options must not outlive the App.
  options.averagingNow = [&f] { return f.cbZyklen.itemIndex(); };
  // Tests whether a target was given, not its value: 0 is a fixed target as well.
  if (target)
    options.target = *target;
  else
    options.targetNow = [&f] { return f.udZielwert.position(); };
  return options;
}

Outcome RunAutoAdjustment(App& app, int start, std::optional<int> target) {
  return AdjustmentOutcome(Adjust(app.device, WindowAdjustment(app, start, target)), app.catalogue);
}

void bbAbgleichClick(App& app) { RunAutoAdjustment(app, app.form.udStartwert.position()); }

}  // namespace tq58
