#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "link/Adapter.h"
#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {

constexpr int ReadOutAttempts = 3;

std::string Decimal(unsigned v) { return std::to_string(v); }

void ShowLiveValues(App& app, const ReadOutReply& r) {
  MainForm& f = app.form;
  f.lblADC.setCaption("ADC:" + Decimal(r.ADC));
  f.lblADC_Ref.setCaption("ADC_RefStart:" + Decimal(r.ADC_RefStart));
  Label* gaps[6] = {&f.lblW1Min, &f.lblW1Max, &f.lblW2Min, &f.lblW2Max, &f.lblW3Min, &f.lblW3Max};
  for (int i = 0; i < 6; ++i) gaps[i]->setCaption("=" + Decimal(r.Gaps[i]));
  const int window = WindowOf(r.StateBits);
  static const char* const windowNames[] = {"Fenster 1", "Fenster 2", "Fenster 3"};
  f.lblW.setCaption(window == 0 ? std::string() : _(windowNames[window - 1]));
  f.lblOut.setCaption((r.StateBits & StateOutput) ? _("Q") : _("-"));
  f.lblError.setVisible((r.StateBits & StateSensorError) != 0);
  f.lblDAC.setCaption(DacText(r.DAC));
}

// One exchange of the read-out frame; true when a reply with a good checksum came.
bool ReadOutAttempt(App& app) {
  std::uint8_t* reply = app.ReplyBuffer.data();
  if (app.AdapterHandle != 0) SendFrame(app, FunctionFrame(FnReadOut));
  if (ReadReply(app, reply, ReadOutReplySize) != ReadOutReplySize) return false;
  if (app.TraceEnabled) {
    app.form.Memo1.Clear();
    for (int i = 0; i < ReadOutChecksumIndex; ++i) app.Log(ByteTraceLine(i, reply[i]));
  }
  return ReadOutChecksumOk(reply);
}

void TakeReadOut(App& app) {
  MainForm& f = app.form;
  const std::uint8_t* reply = app.ReplyBuffer.data();
  for (int i = 0; i < SetupBlockSize; ++i) app.DeviceImage[static_cast<std::size_t>(i)] = reply[i];
  SetFormA(app);
  const ReadOutReply r = DecodeReadOutReply(reply);
  ShowLiveValues(app, r);
  ShowVersion(app, r.FwVersion, r.DeviceId, r.MgrVersion);
  if (f.sbAbfrage.down()) return;
  f.bbSend.setEnabled(true);
  if (app.QuietReadOut) return;
  app.Log(_("Gerät wurde ausgelesen!"));
  f.edComment.setText(_("Ausgelesene Werte Nr.") + std::to_string(app.ReadOutCount));
  ++app.ReadOutCount;
}

}  // namespace

std::string DacText(std::uint16_t dac) {
  const double volts = static_cast<double>(dac) * 10.0 / 1023.0;
  return Format("AV DAC: %d (%2.2fV)", {static_cast<long long>(dac), volts});
}

void bbReadClick(App& app) {
  MainForm& f = app.form;
  f.bbRead.setEnabled(false);
  app.ReadOutOk = false;
  app.host.ProcessMessages();
  f.Memo1.setColour(Colour::Window);
  EnsureAdapterOpen(app, app.AdapterHandle, app.SelectedPortId, AdapterBaudRate);

  int failed = 0;
  while (!app.ReadOutOk && failed < ReadOutAttempts) {
    if (ReadOutAttempt(app)) {
      f.gbDongle.setColour(Colour::Lime);
      if (!app.VerifyOnlyReadOut) TakeReadOut(app);
      app.ReadOutOk = true;
    } else {
      ++failed;
    }
    if (app.AdapterHandle != 0) PurgeAdapter(app.ftd, app.AdapterHandle);
    f.bbRead.setEnabled(true);
  }

  if (!app.ReadOutOk) {
    app.Log(std::string(71, '-'));
    app.Log(_("Keine oder falsche Antwort vom Gerät !!!"));
    app.Log(_("Möglicherweise falsche Version"));
    f.lblVersion.setCaption("V?.?");
    f.lblHWID.setCaption("HW?");
    app.host.MessageBeep(MB_ICONWARNING);
    f.Timer1.setEnabled(false);
    f.sbAbfrage.setDown(false);
  } else if (f.sbAbfrage.down()) {
    f.Timer1.setEnabled(true);
  }
  app.QuietReadOut = false;
  app.VerifyOnlyReadOut = false;
}

void sbAbfrageClick(App& app) {
  MainForm& f = app.form;
  f.Memo1.setColour(Colour::Window);
  if (f.sbAbfrage.down()) {
    f.bbRead.setEnabled(false);
    f.Timer1.setEnabled(true);
    for (Control* c : std::initializer_list<Control*>{
             &f.bbConnect, &f.bbDisconnect, &f.bbRead, &f.bbSend, &f.bbLoad, &f.bbSave,
             &f.gbVersion, &f.gbSetupWindows, &f.gbGlobal, &f.bbAbgleich, &f.gbDAC, &f.gbDongle,
             &f.bInfo, &f.bbSendID, &f.gbMinTime, &f.gbID})
      c->setEnabled(false);
    return;
  }
  f.Timer1.setEnabled(false);
  f.bbRead.setEnabled(true);
  if (app.ReadOutOk) f.bbSend.setEnabled(true);
  for (Control* c : std::initializer_list<Control*>{
           &f.bbLoad, &f.bbSave, &f.bbUpdate, &f.gbVersion, &f.gbSetupWindows, &f.gbGlobal,
           &f.bbAbgleich, &f.gbDAC, &f.gbDongle, &f.bbConnect, &f.bbDisconnect, &f.gbMinTime,
           &f.bbRead, &f.bInfo, &f.bbSendID, &f.gbID})
    c->setEnabled(true);
}

void Timer1Timer(App& app) {
  MainForm& f = app.form;
  f.Timer1.setEnabled(false);
  f.bbRead.setEnabled(true);
  bbReadClick(app);
  f.bbRead.setEnabled(false);
}

}  // namespace tq58
