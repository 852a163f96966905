#include <array>

#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "link/Adapter.h"
#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {

// CBUS2 restarts the device; CBUS3 high while it comes up selects the configuration mode.
constexpr std::uint8_t Cbus3Low = 0x80, Cbus3High = 0x88, Cbus2Low = 0x40, Cbus2High = 0x44;
constexpr std::uint8_t AllCbusOutputs = 0x0F;

void Lines(App& app, std::uint8_t change) {
  SetControlLines(app.ftd, app.AdapterHandle, AllCbusOutputs, change);
}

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
  EnsureAdapterOpen(app, app.AdapterHandle, app.SelectedPortId, AdapterBaudRate);
  if (app.AdapterHandle == 0) return false;
  app.form.setEnabled(false);
  Lines(app, Cbus3Low);
  Lines(app, Cbus2Low);
  app.Pause(500);
  return true;
}

}  // namespace

void ConnectDevice(App& app) {
  MainForm& f = app.form;
  if (!HoldDeviceInReset(app)) return;
  Lines(app, Cbus3High);
  Lines(app, Cbus2High);
  app.Pause(250);
  Lines(app, Cbus3Low);
  PurgeAdapter(app.ftd, app.AdapterHandle);
  f.setEnabled(true);
  app.Pause(50);

  SendFrame(app, FunctionFrame(FnConnect));
  std::uint8_t reply[5] = {};
  if (ReadReply(app, reply, 5) != 5) {
    app.Log(_("NICHT verbunden(1) !"));
    return;
  }
  if (app.TraceEnabled) {
    f.Memo1.Clear();
    for (int i = 0; i < 4; ++i) app.Log(ByteTraceLine(i, reply[i]));
  }
  if (ByteSum(reply, 4) != reply[4]) {
    app.Log(_("NICHT verbunden(2) !"));
    return;
  }
  app.Log(Format(_("Mit Gerät verbunden. ID: %d"),
                 {static_cast<long long>(BigEndian16(reply + 1))}));
  app.Pause(250);
  QueryVersion(app);
  for (Control* c : DeviceControlsOnConnect(f)) c->setEnabled(true);
  app.QuietReadOut = true;
  bbReadClick(app);
}

void DisconnectDevice(App& app) {
  MainForm& f = app.form;
  if (!HoldDeviceInReset(app)) return;
  Lines(app, Cbus2High);  // CBUS3 stays low: the device starts in its operating mode
  f.gbDongle.setColour(Colour::BtnFace);
  app.Log(_("Verbindung getrennt, Gerät im Betriebsmodus !"));
  DisableDeviceControls(app);
  f.setEnabled(true);
}

void DisableDeviceControls(App& app) {
  MainForm& f = app.form;
  for (Control* c : std::initializer_list<Control*>{
           &f.bbRead, &f.sbAbfrage, &f.bbAbgleichRef, &f.bbAbgleich1, &f.bbAbgleich2,
           &f.bbAbgleich3, &f.bbReadVersion, &f.bbSendID, &f.bbSend, &f.bInfo, &f.gbSetupWindows,
           &f.gbGlobal, &f.bbAbgleich, &f.gbDAC})
    c->setEnabled(false);
}

}  // namespace tq58
