#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "locale/Format.h"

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

Outcome QueryVersion(App& app) {
  MainForm& f = app.form;
  Link& link = app.link;
  f.bbReadVersion.setEnabled(false);
  app.host.ProcessMessages();
  f.Memo1.setColour(Colour::Window);
  // Without an adapter the button stays disabled.
  if (!EnsureAdapterOpen(app)) return Outcome::FailedQuietly(NoAdapterReason(link.SelectedPortId()));

  const Reply reply = link.Exchange(protocol::Version);
  const std::uint8_t* r = reply.bytes.data();
  Outcome outcome = Outcome::Ok();
  if (!reply.complete()) {
    app.Log(Separator71);
    outcome = Outcome::Failed(app._("Keine oder falsche Antwort vom Gerät !!!"));
    app.Log(outcome.reason());
    f.lblVersion.setCaption("V?.?");
    f.lblWVer.setCaption("V?.?");
  } else if (!reply.ok()) {
    app.Log(Separator71);
    outcome = Outcome::Failed(app._("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
    app.Log(outcome.reason());
    f.lblVersion.setCaption("V?.?");
    f.lblHWID.setCaption("HW?");
    f.lblWVer.setCaption("V?.?");
    app.host.MessageBeep(MB_ICONWARNING);
  } else {
    if (link.TraceEnabled())
      for (int i = 0; i < 4; ++i) app.Log(ByteTraceLine(i, r[i]));
    const std::uint8_t fw = r[0], required = r[3];
    ShowVersion(app, fw, BigEndian16(r + 1), required);
    app.Log(Format(app._("Gerät V%d.%d"), {Major(fw), Minor(fw)}));
    if (required == CompatibleManagerVersion)
      app.Log(Format(app._("Manager-Software V%d.%dx ist kompatibel"), {1LL, 3LL}));
    else
      app.Log(Format(app._("Falsche Manager-Software Version, benötige V%d.%dx !!!"),
                     {Major(required), Minor(required)}));
  }
  link.Purge();
  f.bbReadVersion.setEnabled(true);
  return outcome;
}

void bbReadVersionClick(App& app) { QueryVersion(app); }

}  // namespace tq58
