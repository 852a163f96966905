#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "link/Adapter.h"
#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {

constexpr std::uint8_t CompatibleManagerVersion = 13;  // the device must ask for 1.3
const std::string Separator71(71, '-');

std::string VersionText(std::uint8_t v) {
  return "V" + std::to_string(v / 10) + "." + std::to_string(v % 10);
}

long long Major(std::uint8_t v) { return v / 10; }
long long Minor(std::uint8_t v) { return v % 10; }

}  // namespace

void ShowVersion(App& app, std::uint8_t firmwareVersion, std::uint16_t deviceId,
                 std::uint8_t requiredVersion) {
  app.form.lblVersion.setCaption(VersionText(firmwareVersion));
  app.form.lblWVer.setCaption(VersionText(requiredVersion) + "x");
  app.DeviceId = deviceId;
  app.form.lblHWID.setCaption(std::to_string(deviceId));
  app.form.edID.setText(std::to_string(deviceId));
}

void QueryVersion(App& app) {
  MainForm& f = app.form;
  f.bbReadVersion.setEnabled(false);
  app.host.ProcessMessages();
  f.Memo1.setColour(Colour::Window);
  EnsureAdapterOpen(app, app.AdapterHandle, app.SelectedPortId, AdapterBaudRate);
  if (app.AdapterHandle == 0) return;  // the button stays disabled

  SendFrame(app, FunctionFrame(FnVersion));
  std::uint8_t* r = app.ReplyBuffer.data();
  if (ReadReply(app, r, 5) != 5) {
    app.Log(Separator71);
    app.Log(_("Keine oder falsche Antwort vom Gerät !!!"));
    f.lblVersion.setCaption("V?.?");
    f.lblWVer.setCaption("V?.?");
  } else if (ByteSum(r, 4) != r[4]) {
    app.Log(Separator71);
    app.Log(_("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
    f.lblVersion.setCaption("V?.?");
    f.lblHWID.setCaption("HW?");
    f.lblWVer.setCaption("V?.?");
    app.host.MessageBeep(MB_ICONWARNING);
  } else {
    if (app.TraceEnabled)
      for (int i = 0; i < 4; ++i) app.Log(ByteTraceLine(i, r[i]));
    const std::uint8_t fw = r[0], required = r[3];
    ShowVersion(app, fw, BigEndian16(r + 1), required);
    app.Log(Format(_("Gerät V%d.%d"), {Major(fw), Minor(fw)}));
    if (required == CompatibleManagerVersion)
      app.Log(Format(_("Manager-Software V%d.%dx ist kompatibel"), {1LL, 3LL}));
    else
      app.Log(Format(_("Falsche Manager-Software Version, benötige V%d.%dx !!!"),
                     {Major(required), Minor(required)}));
  }
  PurgeAdapter(app.ftd, app.AdapterHandle);
  f.bbReadVersion.setEnabled(true);
}

}  // namespace tq58
