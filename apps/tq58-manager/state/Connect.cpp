/*
 * Runs the library's connect and disconnect on the window's link and turns their results into the
 * Outcome that callers get. The click handlers drop that Outcome, so a click shows only what the
 * link and these functions put on the window.
 */
#include "state/Operations.h"
#include "tq58/Connection.h"

namespace tq58 {

Outcome ConnectDevice(App& app, ConnectOptions options) {
  return app.OutcomeOf(Connect(app.device, options));
}

Outcome DisconnectDevice(App& app) {
  const Result<Done> result = Disconnect(app.device);
  // A failed disconnect leaves the box colour and the controls as they were.
  if (result.ok()) {
    app.form.gbDongle.setColour(Colour::BtnFace);
    DisableDeviceControls(app);
  }
  return app.OutcomeOf(result);
}

void bbConnectClick(App& app) { ConnectDevice(app); }
void bbReadVersionClick(App& app) { QueryVersion(app.device); }
void bbDisconnectClick(App& app) { DisconnectDevice(app); }

void DisableDeviceControls(App& app) {
  MainForm& f = app.form;
  for (Control* c : std::initializer_list<Control*>{
           &f.bbRead, &f.sbAbfrage, &f.bbAbgleichRef, &f.bbAbgleich1, &f.bbAbgleich2,
           &f.bbAbgleich3, &f.bbReadVersion, &f.bbSendID, &f.bbSend, &f.bInfo, &f.gbSetupWindows,
           &f.gbGlobal, &f.bbAbgleich, &f.gbDAC})
    c->setEnabled(false);
}

}  // namespace tq58
