#include "state/Operations.h"
#include "tq58/ReadOut.h"

namespace tq58 {

void bbReadClick(App& app) {
  ReadOut(app.device, {.quiet = app.QuietReadOut, .verifyOnly = app.VerifyOnlyReadOut});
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
  const Outcome outcome = app.OutcomeOf(ReadOut(app.device, {}));
  if (outcome.ok() && app.onContinuousReadOut) app.onContinuousReadOut();
  // Released by the user during the read-out's event round, Live has enabled Read again, and
  // it stays so. While Live is still down the tick takes Read away, and so does a failed
  // read-out, which leaves the controls of the continuous read-out disabled.
  if (f.sbAbfrage.down() || outcome.failed()) f.bbRead.setEnabled(false);
}

}  // namespace tq58
