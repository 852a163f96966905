#include <optional>

#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "device/WriteBackup.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

std::string Decimal(unsigned v) {
  return std::to_string(v);
}

void ShowLiveValues(App& app, const ReadOutReply& r) {
  MainForm& f = app.form;
  f.lblADC.setCaption("ADC:" + Decimal(r.ADC));
  f.lblADC_Ref.setCaption("ADC_RefStart:" + Decimal(r.ADC_RefStart));
  Label* gaps[6] = {&f.lblW1Min, &f.lblW1Max, &f.lblW2Min, &f.lblW2Max, &f.lblW3Min, &f.lblW3Max};
  for (int i = 0; i < 6; ++i) gaps[i]->setCaption("=" + Decimal(r.Gaps[i]));
  const int window = WindowOf(r.StateBits);
  static const char* const windowNames[] = {"Fenster 1", "Fenster 2", "Fenster 3"};
  f.lblW.setCaption(window == 0 ? std::string() : app._(windowNames[window - 1]));
  f.lblOut.setCaption((r.StateBits & StateOutput) ? app._("Q") : app._("-"));
  f.lblError.setVisible((r.StateBits & StateSensorError) != 0);
  f.lblDAC.setCaption(DacText(r.DAC));
}

// One exchange of the read-out frame: the reply, when one with a good checksum came.
std::optional<Reply> ReadOutAttempt(App& app) {
  Link& link = app.link;
  const Reply reply = link.Exchange(protocol::ReadOut);
  if (!reply.complete()) return std::nullopt;
  if (link.TraceEnabled()) {
    app.form.Memo1.Clear();
    for (int i = 0; i < ReadOutChecksumIndex; ++i)
      app.Log(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
  }
  if (!reply.ok()) return std::nullopt;
  return reply;
}

void TakeReadOut(App& app, const std::uint8_t* reply, bool quiet) {
  MainForm& f = app.form;
  for (int i = 0; i < SetupBlockSize; ++i) app.DeviceImage[static_cast<std::size_t>(i)] = reply[i];
  SetFormA(app);
  const ReadOutReply r = DecodeReadOutReply(reply);
  ShowLiveValues(app, r);
  ShowVersion(app, r.FwVersion, r.DeviceId, r.MgrVersion);
  if (f.sbAbfrage.down()) return;
  f.bbSend.setEnabled(true);
  if (quiet) return;
  app.Log(app._("Gerät wurde ausgelesen!"));
  f.edComment.setText(app._("Ausgelesene Werte Nr.") + std::to_string(app.ReadOutCount));
  ++app.ReadOutCount;
}

void ReleaseContinuousReadOut(MainForm& f) {
  f.Timer1.setEnabled(false);
  f.sbAbfrage.setDown(false);
}

}  // namespace

std::string DacText(std::uint16_t dac) {
  const double volts = static_cast<double>(dac) * 10.0 / 1023.0;
  return Format("AV DAC: %d (%2.2fV)", {static_cast<long long>(dac), volts});
}

Outcome ReadOut(App& app, ReadOutOptions options) {
  MainForm& f = app.form;
  f.bbRead.setEnabled(false);
  app.ReadOutOk = false;
  // bbRead is drawn disabled before the exchange blocks. Whatever the window handles here
  // runs through the one-operation guard; only a release of the continuous read-out gets by.
  app.host.ProcessMessages();
  f.Memo1.setColour(Colour::Window);
  EnsureAdapterOpen(app);

  int failed = 0;
  while (!app.ReadOutOk && failed < protocol::ReadOut.attempts) {
    if (const std::optional<Reply> reply = ReadOutAttempt(app)) {
      RecordReadOut(app, reply->bytes.data());
      f.gbDongle.setColour(Colour::Lime);
      if (!options.verifyOnly) TakeReadOut(app, reply->bytes.data(), options.quiet);
      app.ReadOutOk = true;
    } else {
      ++failed;
    }
    if (app.link.IsOpen()) app.link.Purge();
    f.bbRead.setEnabled(true);
  }

  if (app.ReadOutOk) {
    if (f.sbAbfrage.down()) f.Timer1.setEnabled(true);
    return Outcome::Ok();
  }
  app.Log(std::string(71, '-'));
  const Outcome failure = Outcome::Failed(app._("Keine oder falsche Antwort vom Gerät !!!"));
  app.Log(failure.reason());
  app.Log(app._("Möglicherweise falsche Version"));
  f.lblVersion.setCaption("V?.?");
  f.lblHWID.setCaption("HW?");
  app.host.MessageBeep(MB_ICONWARNING);
  ReleaseContinuousReadOut(f);
  return failure;
}

void bbReadClick(App& app) {
  ReadOut(app, {.quiet = app.QuietReadOut, .verifyOnly = app.VerifyOnlyReadOut});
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
  const Outcome outcome = ReadOut(app, {});
  if (outcome.ok() && app.onContinuousReadOut) app.onContinuousReadOut();
  // Released by the user during the read-out's event round, Live has enabled Read again, and
  // it stays so. While Live is still down the tick takes Read away, and so does a failed
  // read-out, which leaves the controls of the continuous read-out disabled.
  if (f.sbAbfrage.down() || outcome.failed()) f.bbRead.setEnabled(false);
}

}  // namespace tq58
