#include "state/WindowClient.h"

#include <array>
#include <vector>

#include "state/App.h"
#include "state/SetupEditor.h"
#include "tq58/Calibration.h"
#include "tq58/Firmware.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {

std::string VersionText(std::uint8_t v) {
  return "V" + std::to_string(v / 10) + "." + std::to_string(v % 10);
}

std::array<Control*, 17> DeviceControlsOnConnect(MainForm& f) {
  return {&f.bbRead,        &f.bbUpdate,    &f.bbConnect,   &f.bbDisconnect, &f.sbAbfrage,
          &f.bbAbgleichRef, &f.bbAbgleich1, &f.bbAbgleich2, &f.bbAbgleich3,  &f.bbReadVersion,
          &f.bbSendID,      &f.bInfo,       &f.bID_typ,     &f.gbSetupWindows, &f.gbGlobal,
          &f.bbAbgleich,    &f.gbDAC};
}

// What the window refuses while the adjustment runs (every control behind the one-operation
// guard, the memory editor's included); the target, the averaging and the editor stay usable.
std::vector<Control*> HeldWhileAdjusting(App& app) {
  MainForm& f = app.form;
  return {&f.bbSearchCom,  &f.cbCom,        &f.bbConnect,   &f.bbDisconnect, &f.bbReadVersion,
          &f.bbRead,       &f.sbAbfrage,    &f.bbSend,      &f.bbAbgleich1,  &f.bbAbgleich2,
          &f.bbAbgleich3,  &f.bbDAC_Min,    &f.bbDAC_Max,   &f.bbAbgleichRef, &f.bbAbgleich,
          &f.bInfo,        &f.bbUpdate,     &f.bbLoad,      &f.bbSave,       &f.bbSendID,
          &f.bID_typ,      &f.edPfadID,     &app.form2.bWrite, &app.form2.bRead};
}

void ShowLiveValues(App& app, const ReadOutReply& r) {
  MainForm& f = app.form;
  f.lblADC.setCaption("ADC:" + std::to_string(r.ADC));
  f.lblADC_Ref.setCaption("ADC_RefStart:" + std::to_string(r.ADC_RefStart));
  Label* gaps[6] = {&f.lblW1Min, &f.lblW1Max, &f.lblW2Min, &f.lblW2Max, &f.lblW3Min, &f.lblW3Max};
  for (int i = 0; i < 6; ++i) gaps[i]->setCaption("=" + std::to_string(r.Gaps[i]));
  const int window = WindowOf(r.StateBits);
  static const char* const windowNames[] = {"Fenster 1", "Fenster 2", "Fenster 3"};
  f.lblW.setCaption(window == 0 ? std::string() : app._(windowNames[window - 1]));
  f.lblOut.setCaption((r.StateBits & StateOutput) ? app._("Q") : app._("-"));
  f.lblError.setVisible((r.StateBits & StateSensorError) != 0);
  f.lblDAC.setCaption(DacText(r.DAC));
}

}  // namespace

void ShowVersion(App& app, std::uint8_t firmwareVersion, std::uint16_t deviceId,
                 std::uint8_t requiredVersion) {
  app.form.lblVersion.setCaption(VersionText(firmwareVersion));
  app.form.lblWVer.setCaption(VersionText(requiredVersion) + "x");
  app.DeviceId = deviceId;
  app.form.lblHWID.setCaption(std::to_string(deviceId));
  app.form.edID.setText(std::to_string(deviceId));
}

void WindowClient::OnLog(const LogLine& line) {
  const std::string text = Render(line, app_.catalogue);
  const std::vector<std::string>& lines = app_.form.Memo1.lines();
  if (line.onceInARow && !lines.empty() && lines.back() == text) return;
  app_.Log(text);
}
void WindowClient::OnTrace(const std::string& line) { app_.Log(line); }
void WindowClient::OnLogCleared() { app_.form.Memo1.Clear(); }
void WindowClient::OnLock(bool locked) { app_.form.setEnabled(!locked); }
void WindowClient::OnWarning() { app_.host.MessageBeep(MB_ICONWARNING); }

// While a calibration function runs, its button is hidden and the window takes no input; both
// come back on every path.
void WindowClient::OnCalibration(const CalibrationCommand& command, bool running) {
  if (Control* button = app_.form.Find(command.button)) button->setVisible(!running);
  app_.form.setEnabled(!running);
}

void WindowClient::OnAdapterOpened(bool open) {
  app_.form.cbCom.setColour(open ? Colour::Lime : Colour::Red);
}

void WindowClient::OnBegin(Operation operation) {
  MainForm& f = app_.form;
  // The calibrations and the adjustment leave the memo as it is; their read-outs colour it.
  if (operation == Operation::Adjustment) AdjustmentBegins();
  if (operation == Operation::Calibration || operation == Operation::Adjustment) return;
  switch (operation) {
    case Operation::Version:
      f.bbReadVersion.setEnabled(false);
      app_.host.ProcessMessages();
      break;
    case Operation::ReadOut:
      f.bbRead.setEnabled(false);
      app_.ReadOutOk = false;
      // bbRead is drawn disabled before the exchange blocks. Whatever the window handles here
      // runs through the one-operation guard; only a release of the continuous read-out gets
      // by, and the read-out then counts as a single one.
      app_.host.ProcessMessages();
      app_.device.SetContinuous(f.sbAbfrage.down());
      break;
    case Operation::Connect:
      connecting_ = true;
      break;
    case Operation::Update:
      // The Update button gives way to the blinking label; the window takes no input until the
      // update ends (the firmware's window code gives it back). The log keeps its colour.
      f.bbUpdate.setVisible(false);
      f.lblUpdate.setVisible(true);
      f.setEnabled(false);
      return;
    case Operation::CellRead:
    case Operation::CellWrite:
    case Operation::Counter:
    case Operation::IdTransfer:
      // Their controls follow their progress; the memo keeps its colour.
      return;
    default:
      break;
  }
  f.Memo1.setColour(Colour::Window);
}

void WindowClient::OnEnd(Operation operation) {
  MainForm& f = app_.form;
  if (operation == Operation::Connect) connecting_ = false;
  if (operation == Operation::Adjustment) AdjustmentEnds();
  // Whatever the connect's version query found, the device's controls are given.
  if (operation == Operation::Version && connecting_)
    for (Control* c : DeviceControlsOnConnect(f)) c->setEnabled(true);
}

void WindowClient::OnAttempt(Operation operation, int) {
  if (operation != Operation::Transfer) return;
  MainForm& f = app_.form;
  f.bbSend.setEnabled(false);
  f.pbAktiv.setVisible(true);
  f.pbAktiv.setMax(31);
}

void WindowClient::OnProgress(Operation operation, int done, int total) {
  if (operation == Operation::Update) {
    // The bar stands red over the update's blocks from the first progress on. Before each block
    // frame: the bar at the block, the window's pending events handled (the one-operation guard
    // refuses whatever they would start), the label blinking by block number.
    ProgressBar& bar = app_.form.pbAktiv;
    bar.setMax(total);
    bar.setVisible(true);
    bar.setBarColour(Colour::Red);
    if (done == total) return;  // every block taken
    bar.setPosition(done);
    app_.host.ProcessMessages();
    app_.form.lblUpdate.setColour(done % 2 == 1 ? Colour::Lime : Colour::Yellow);
    return;
  }
  // The editor shows the pulse width the adjustment tries (its largest position for the step
  // beyond it).
  if (operation == Operation::Adjustment) {
    app_.form.udOn.setPosition(done);
    AdjustmentStepStarts(done, total);
    return;
  }
  // The memory editor's and the ID group's buttons are disabled while their cells go out or
  // come in; the update counter's memo takes the window colour as the counter is read.
  switch (operation) {
    case Operation::CellRead:
      app_.form2.bRead.setEnabled(done == total);
      return;
    case Operation::CellWrite:
      app_.form2.bWrite.setEnabled(done == total);
      return;
    case Operation::IdTransfer:
      app_.form.bbSendID.setEnabled(done == total);
      return;
    case Operation::Counter:
      if (done == 0) app_.form.Memo1.setColour(Colour::Window);
      return;
    default:
      break;
  }
  if (operation != Operation::Transfer) return;
  // The editor's values go into the image as the block starts to go out.
  if (done == 0)
    set_var(app_);
  else
    app_.form.pbAktiv.setPosition(done - 1);
}

void WindowClient::OnVersion(const Result<VersionInfo>& result) {
  MainForm& f = app_.form;
  if (result.ok()) {
    ShowVersion(app_, result->firmware, result->deviceId, result->required);
  } else {
    // Without an adapter the button stays disabled.
    if (result.failure().kind == Failure::Kind::NoAdapter) return;
    f.lblVersion.setCaption("V?.?");
    if (result.failure().kind == Failure::Kind::BadChecksum) f.lblHWID.setCaption("HW?");
    f.lblWVer.setCaption("V?.?");
  }
  f.bbReadVersion.setEnabled(true);
}

void WindowClient::OnReadOut(const Result<ReadOutData>& result, const ReadOutOptions& options) {
  MainForm& f = app_.form;
  f.bbRead.setEnabled(true);
  if (!result.ok()) {
    f.lblVersion.setCaption("V?.?");
    f.lblHWID.setCaption("HW?");
    f.Timer1.setEnabled(false);
    f.sbAbfrage.setDown(false);
    return;
  }
  const ReadOutData& data = result.value();
  f.gbDongle.setColour(Colour::Lime);
  if (!options.verifyOnly) {
    std::copy(data.setup.begin(), data.setup.end(), app_.DeviceImage.begin());
    // The read-out has said what it corrected.
    SetFormA(app_, false);
    ShowLiveValues(app_, data.live);
    ShowVersion(app_, data.live.FwVersion, data.live.DeviceId, data.live.MgrVersion);
    if (!f.sbAbfrage.down()) {
      f.bbSend.setEnabled(true);
      if (!options.quiet) {
        f.edComment.setText(app_._("Ausgelesene Werte Nr.") + std::to_string(app_.ReadOutCount));
        ++app_.ReadOutCount;
      }
    }
  }
  app_.ReadOutOk = true;
  if (f.sbAbfrage.down()) f.Timer1.setEnabled(true);
}

void WindowClient::OnUpdateMode() {
  // The device answers only its bootloader now: nothing that talks to the configuration mode.
  MainForm& f = app_.form;
  f.bbRead.setEnabled(false);
  f.sbAbfrage.setEnabled(false);
  f.bbSend.setEnabled(false);
  f.Memo1.setColour(Colour::Yellow);
}

void WindowClient::OnProgrammed(const BootloaderRun& run) {
  // A fault leaves the bar standing red at the block where it stopped.
  if (!run.ranToItsEnd()) return;
  MainForm& f = app_.form;
  if (run.end == ProgrammingEnd::Done) {
    app_.host.MessageBeep(MB_ICONWARNING);
    // The device starts its new firmware: it is no longer connected.
    f.gbDongle.setColour(Colour::BtnFace);
  } else {
    app_.host.MessageBeep(MB_ICONHAND);
  }
  f.pbAktiv.setVisible(false);
  f.pbAktiv.setBarColour(Colour::Blue);
}

void WindowClient::AdjustmentBegins() {
  adjusting_ = true;
  adjustmentStart_ = -1;
  adjustmentMeasured_ = false;
  adjustmentCaption_ = app_.form.gbAbgleich.caption();
  for (Control* c : HeldWhileAdjusting(app_)) c->setHeld(true);
}

// Steps are counted from the first pulse width tried: "step 3 of at most 37". The window is
// drawn while a step's read-out begins, so the caption names the step under way and the last
// measurement made.
void WindowClient::AdjustmentStepStarts(int pulseWidth, int lastStep) {
  if (adjustmentStart_ < 0) adjustmentStart_ = pulseWidth;
  adjustmentLast_ = lastStep;
  adjustmentStep_ = pulseWidth - adjustmentStart_ + 1;
  ProgressBar& bar = app_.form.pbAktiv;
  bar.setMax(lastStep - adjustmentStart_ + 1);
  bar.setPosition(adjustmentStep_ - 1);
  bar.setVisible(true);
  ShowAdjustment();
}

void WindowClient::OnAdjustmentStep(const AdjustmentStep& step, int target) {
  if (!adjusting_ || adjustmentStart_ < 0) return;
  adjustmentMeasured_ = true;
  lastMeasurement_ = step.measured;
  lastTarget_ = target;
  app_.form.pbAktiv.setPosition(step.pulseWidth - adjustmentStart_ + 1);
  ShowAdjustment();
}

void WindowClient::ShowAdjustment() {
  const long long step = adjustmentStep_;
  const long long steps = adjustmentLast_ - adjustmentStart_ + 1;
  std::string caption;
  if (!adjustmentMeasured_)
    caption = Format(app_._("Abgleich: Schritt %d von höchstens %d"), {step, steps});
  else if (lastMeasurement_)
    caption = Format(app_._("Abgleich: Schritt %d von höchstens %d, zuletzt ADC %d, Ziel %d"),
                     {step, steps, static_cast<long long>(*lastMeasurement_),
                      static_cast<long long>(lastTarget_)});
  else
    caption = Format(app_._("Abgleich: Schritt %d von höchstens %d, zuletzt keine Messung"),
                     {step, steps});
  app_.form.gbAbgleich.setCaption(caption);
}

void WindowClient::AdjustmentEnds() {
  adjusting_ = false;
  app_.form.pbAktiv.setVisible(false);
  app_.form.gbAbgleich.setCaption(adjustmentCaption_);
  for (Control* c : HeldWhileAdjusting(app_)) c->setHeld(false);
}

bool WindowClient::Ask(const Question& question) {
  if (question.kind == Question::Kind::Update && !app_.WarningsEnabled) return true;
  if (question.kind == Question::Kind::Transfer && !app_.WarningsEnabled) return true;
  if (question.kind == Question::Kind::Calibration && !app_.WarningsEnabled) return true;
  return app_.host.Confirm(Render(question.text, app_.catalogue),
                           RenderDetail(question, app_.catalogue));
}

}  // namespace tq58
