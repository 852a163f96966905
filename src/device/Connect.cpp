#include <array>

#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

std::array<Control*, 17> DeviceControlsOnConnect(MainForm& f) {
  return {&f.bbRead,        &f.bbUpdate,    &f.bbConnect,   &f.bbDisconnect, &f.sbAbfrage,
          &f.bbAbgleichRef, &f.bbAbgleich1, &f.bbAbgleich2, &f.bbAbgleich3,  &f.bbReadVersion,
          &f.bbSendID,      &f.bInfo,       &f.bID_typ,     &f.gbSetupWindows, &f.gbGlobal,
          &f.bbAbgleich,    &f.gbDAC};
}

// Both restarts begin alike: the window locked, the device held in reset for 500 ms with the
// start-mode line low. False when no adapter could be opened.
bool HoldDeviceInReset(App& app) {
  app.form.Memo1.setColour(Colour::Window);
  if (!EnsureAdapterOpen(app)) return false;
  app.form.setEnabled(false);
  app.link.Restart(protocol::HoldInReset);
  return true;
}

Outcome Fail(App& app, const char* line) {
  Outcome failure = Outcome::Failed(app._(line));
  app.Log(failure.reason());
  return failure;
}

}  // namespace

Outcome ConnectDevice(App& app, ConnectOptions options) {
  MainForm& f = app.form;
  Link& link = app.link;
  if (!HoldDeviceInReset(app)) return Outcome::FailedQuietly(NoAdapterReason(link.SelectedPortId()));
  link.Restart(protocol::IntoConfiguration);
  link.Purge();
  f.setEnabled(true);
  app.Pause(protocol::ConnectPause);

  const Reply reply = link.Exchange(protocol::Connect);
  if (!reply.complete()) return Fail(app, "NICHT verbunden(1) !");
  if (link.TraceEnabled()) {
    f.Memo1.Clear();
    for (int i = 0; i < 4; ++i) app.Log(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
  }
  if (!reply.ok()) return Fail(app, "NICHT verbunden(2) !");
  app.Log(Format(app._("Mit Gerät verbunden. ID: %d"),
                 {static_cast<long long>(BigEndian16(reply.bytes.data() + 1))}));
  app.Pause(protocol::Connect.settle);
  if (!options.readAll) return Outcome::Ok();

  // Whatever the version query finds, the connect goes on: it is informative only.
  QueryVersion(app);
  for (Control* c : DeviceControlsOnConnect(f)) c->setEnabled(true);
  return ReadOut(app, {.quiet = true});
}

Outcome DisconnectDevice(App& app) {
  MainForm& f = app.form;
  if (!HoldDeviceInReset(app)) return Outcome::FailedQuietly(NoAdapterReason(app.link.SelectedPortId()));
  // CBUS3 stays low: the device starts in its operating mode. Nothing answers a disconnect, so
  // the adapter taking the line changes is all there is to go by: one pulled out meanwhile has
  // restarted nothing, and the controls stay as they are.
  if (!app.link.Restart(protocol::IntoOperation)) {
    f.setEnabled(true);
    const Outcome failure =
        Outcome::Failed(app._("Gerät NICHT getrennt, Adapter nicht erreichbar !"));
    app.Log(failure.reason());
    return failure;
  }
  f.gbDongle.setColour(Colour::BtnFace);
  app.Log(app._("Verbindung getrennt, Gerät im Betriebsmodus !"));
  DisableDeviceControls(app);
  f.setEnabled(true);
  return Outcome::Ok();
}

void bbConnectClick(App& app) { ConnectDevice(app); }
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
