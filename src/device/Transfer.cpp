#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "link/Adapter.h"
#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {

constexpr int TransferAttempts = 3;

enum class Outcome { ReadBackFailed, Mismatch, Verified };

void SendSetupBlock(App& app) {
  for (int n = 0; n < SetupBlockSize; ++n) {
    const auto address = static_cast<std::uint8_t>(n);
    SendFrame(app, CellWriteFrame(address, app.DeviceImage[address]));
    app.form.pbAktiv.setPosition(n);
  }
}

Outcome Compare(App& app) {
  if (app.TraceEnabled) app.form.Memo1.Clear();
  for (std::size_t n = 0; n < SetupBlockSize; ++n) {
    const std::uint8_t sent = app.DeviceImage[n], read = app.ReplyBuffer[n];
    if (app.TraceEnabled)
      app.Log(Format("Send:%d - Read:%d",
                     {static_cast<long long>(sent), static_cast<long long>(read)}));
    if (sent != read) return Outcome::Mismatch;
  }
  return Outcome::Verified;
}

Outcome Attempt(App& app) {
  MainForm& f = app.form;
  if (app.AdapterHandle == 0) return Outcome::ReadBackFailed;
  f.Memo1.Clear();
  app.Log(_("Übertrage die Einstellungen..."));
  f.bbSend.setEnabled(false);
  f.pbAktiv.setVisible(true);
  f.pbAktiv.setMax(31);
  set_var(app);
  SendSetupBlock(app);
  app.Pause(450);
  app.Log(_("Prüfe die Übertragung..."));
  app.QuietReadOut = true;
  app.VerifyOnlyReadOut = true;
  bbReadClick(app);
  if (!app.ReadOutOk) return Outcome::ReadBackFailed;
  return Compare(app);
}

}  // namespace

void bbSendClick(App& app) {
  MainForm& f = app.form;
  f.Memo1.setColour(Colour::Window);
  if (app.WarningsEnabled &&
      !app.host.Confirm(_("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n")))
    return;
  EnsureAdapterOpen(app, app.AdapterHandle, app.SelectedPortId, AdapterBaudRate);

  int failed = 0;
  bool verified = false;
  while (!verified && failed < TransferAttempts) {
    switch (Attempt(app)) {
      case Outcome::ReadBackFailed:
        app.Log(_("Fehler beim Auslesen der Einstellungen!"));
        ++failed;
        break;
      case Outcome::Verified:
        verified = true;
        app.Log(_("Die Einstellungen wurden übertragen!"));
        app.QuietReadOut = true;
        bbReadClick(app);
        break;
      case Outcome::Mismatch:
        if (++failed == TransferAttempts) app.Log(_("Fehler beim Übertragen der Einstellungen!"));
        break;
    }
  }
  f.pbAktiv.setVisible(false);
  f.bbSend.setEnabled(true);
}

}  // namespace tq58
