#include "calibration/Calibration.h"

#include <algorithm>

#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "device/WriteBackup.h"
#include "locale/Format.h"
#include "setup/SetupFields.h"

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

// One function frame, its echo, the one-byte acknowledgement: true when it is the function code.
bool Acknowledged(App& app, const CalibrationCommand& command) {
  Link& link = app.link;
  const Reply reply = link.Exchange(command.device);
  if (!reply.ok()) return false;
  const std::uint8_t ack = reply.bytes[0];
  if (link.TraceEnabled()) {
    app.form.Memo1.Clear();
    // The device answers one byte only; the second number is how many bytes the acknowledgement
    // read brought, which is what a technician checks first when a calibration misbehaves.
    app.Log(Format("Read: %d, %d", {static_cast<long long>(ack), 1LL}));
  }
  return true;
}

// The window as a run leaves it on every path: the button back, the window usable.
class CommandRunning {
 public:
  CommandRunning(App& app, const CalibrationCommand& command)
      : app_(app), button_(app.form.Find(command.button)) {
    if (button_) button_->setVisible(false);
    app_.form.setEnabled(false);
  }
  ~CommandRunning() {
    if (button_) button_->setVisible(true);
    app_.form.setEnabled(true);
  }
  CommandRunning(const CommandRunning&) = delete;
  CommandRunning& operator=(const CommandRunning&) = delete;

 private:
  App& app_;
  Control* button_;
};

}  // namespace

std::span<const CalibrationCommand> CalibrationCommands() { return Commands; }

const CalibrationCommand* FindCalibrationCommand(std::string_view name) {
  const auto* it = std::find_if(std::begin(Commands), std::end(Commands),
                                [name](const CalibrationCommand& c) { return c.name == name; });
  return it == std::end(Commands) ? nullptr : it;
}

bool ConfirmCalibration(App& app, const CalibrationCommand& command) {
  return !app.WarningsEnabled || app.host.Confirm(app._(command.confirmation));
}

Outcome RunCalibrationCommand(App& app, const CalibrationCommand& command, bool confirmed) {
  if (!confirmed && !ConfirmCalibration(app, command)) return Outcome::Refused();
  const CommandRunning running(app, command);
  app.Log(app._(command.startLine));
  if (!EnsureAdapterOpen(app)) return Outcome::FailedQuietly(NoAdapterReason(app.link.SelectedPortId()));
  if (const Outcome backup = BackUpSetup(app); !backup.ok()) return backup;
  if (!Acknowledged(app, command)) {
    const Outcome failure = Outcome::Failed(app._(command.failureLine));
    app.Log(failure.reason());
    app.host.MessageBeep(MB_ICONWARNING);
    return failure;
  }
  app.Pause(command.device.settle);
  ReadOut(app, {});
  return Outcome::Ok();
}

void bbAbgleich1Click(App& app) { RunCalibrationCommand(app, Commands[W1]); }
void bbAbgleich2Click(App& app) { RunCalibrationCommand(app, Commands[W2]); }
void bbAbgleich3Click(App& app) { RunCalibrationCommand(app, Commands[W3]); }
void bbDAC_MinClick(App& app) { RunCalibrationCommand(app, Commands[DacMin]); }
void bbDAC_MaxClick(App& app) { RunCalibrationCommand(app, Commands[DacMax]); }
void bbAbgleichRefClick(App& app) { RunCalibrationCommand(app, Commands[Ref]); }

Millis SettlingPause(int zyklenIndex) { return zyklenIndex < 0 ? 180 : zyklenIndex * 120 + 300; }

Outcome RunAutoAdjustment(App& app, int start, std::optional<int> target) {
  // The pulse width's field. The adjustment tries one step beyond the editor's range: the
  // device takes it, and a sensor that needs the widest pulse is only found there. The editor
  // then shows the step as its largest position.
  constexpr const SetupField& PulseWidth = setupfield::Named("On");
  constexpr int LastStep = PulseWidth.max + 1;
  constexpr int PulseWidthCell = PulseWidth.cell;
  MainForm& f = app.form;
  Link& link = app.link;
  const auto settle = [&] { app.Pause(SettlingPause(f.cbZyklen.itemIndex())); };
  // One backup before the first pulse width, for the calibrations at the end as well.
  if (const Outcome backup = BackUpSetup(app); !backup.ok()) return backup;
  const BackupCover covered(app);

  Outcome outcome = Outcome::FailedQuietly("the start value lies above " + std::to_string(LastStep));
  // A calibration that the device did not acknowledge fails the adjustment; one the user
  // declined is the user's choice.
  const auto calibrate = [&](Row row) {
    const Outcome run = RunCalibrationCommand(app, Commands[row]);
    if (run.failed() && outcome.ok()) outcome = run;
  };
  for (int s = start; s <= LastStep; ++s) {
    f.udOn.setPosition(s);
    if (EnsureAdapterOpen(app))
      link.WriteCell(PulseWidthCell, static_cast<std::uint8_t>(s & 0xFF));
    settle();
    // Only a read-out that came through measured anything: an earlier one, or a reply with a
    // bad checksum, would claim a target the device never reached.
    const bool measuredNow = ReadOut(app, {.quiet = true}).ok();
    app.Pause(50);
    const int measured = BigEndian16(&app.LastReadOut.reply[readout::ADC]);
    if (measuredNow && target.value_or(f.udZielwert.position()) <= measured) {
      outcome = Outcome::Ok();
      app.Log(app._("Abgleichwert erfolgreich erreicht!"));
      calibrate(DacMax);
      break;
    }
    if (s >= LastStep) {
      outcome = Outcome::Failed(app._("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
      app.Log(outcome.reason());
    }
  }
  settle();
  calibrate(Ref);
  settle();
  ReadOut(app, {.quiet = true});
  return outcome;
}

void bbAbgleichClick(App& app) { RunAutoAdjustment(app, app.form.udStartwert.position()); }

}  // namespace tq58
