#include "device/DeviceImage.h"
#include "device/Exchange.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "device/WriteBackup.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

constexpr int TransferAttempts = 3;

enum class Attempted { NotBackedUp, ReadBackFailed, Mismatch, Verified };

void SendSetupBlock(App& app) {
  for (int n = 0; n < SetupBlockSize; ++n) {
    const auto address = static_cast<std::uint8_t>(n);
    app.link.WriteCell(address, app.DeviceImage[address]);
    app.form.pbAktiv.setPosition(n);
  }
}

Attempted Compare(App& app) {
  const bool trace = app.link.TraceEnabled();
  if (trace) app.form.Memo1.Clear();
  for (std::size_t n = 0; n < SetupBlockSize; ++n) {
    const std::uint8_t sent = app.DeviceImage[n], read = app.LastReadOut.cells[n];
    if (trace)
      app.Log(Format("Send:%d - Read:%d",
                     {static_cast<long long>(sent), static_cast<long long>(read)}));
    if (sent != read) return Attempted::Mismatch;
  }
  return Attempted::Verified;
}

// The backup is made once, in the first attempt that sends, after the log is cleared so that
// its line stays in sight. A failed backup leaves its line in `failure`.
Attempted Attempt(App& app, bool& backedUp, std::string& failure) {
  MainForm& f = app.form;
  if (!app.link.IsOpen()) return Attempted::ReadBackFailed;
  f.Memo1.Clear();
  app.Log(app._("Übertrage die Einstellungen..."));
  f.bbSend.setEnabled(false);
  f.pbAktiv.setVisible(true);
  f.pbAktiv.setMax(31);
  if (!backedUp) {
    const Outcome backup = BackUpSetup(app);
    if (!backup.ok()) {
      failure = backup.reason();
      return Attempted::NotBackedUp;
    }
    backedUp = true;
  }
  set_var(app);
  SendSetupBlock(app);
  app.Pause(protocol::SetupStoreTime);
  app.Log(app._("Prüfe die Übertragung..."));
  if (!ReadOut(app, {.quiet = true, .verifyOnly = true}).ok()) return Attempted::ReadBackFailed;
  return Compare(app);
}

}  // namespace

Outcome TransferSettings(App& app) {
  MainForm& f = app.form;
  f.Memo1.setColour(Colour::Window);
  if (app.WarningsEnabled &&
      !app.host.Confirm(app._("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"),
                        TransferDifference(app)))
    return Outcome::Refused();
  EnsureAdapterOpen(app);

  int failed = 0;
  bool backedUp = false;
  std::string lastFailure;
  while (failed < TransferAttempts) {
    const Attempted attempt = Attempt(app, backedUp, lastFailure);
    if (attempt == Attempted::Verified) break;
    if (attempt == Attempted::NotBackedUp) {
      failed = TransferAttempts;  // nothing was sent, and nothing will be
      break;
    }
    ++failed;
    if (attempt == Attempted::ReadBackFailed) {
      lastFailure = app._("Fehler beim Auslesen der Einstellungen!");
      app.Log(lastFailure);
    } else if (failed == TransferAttempts) {
      lastFailure = app._("Fehler beim Übertragen der Einstellungen!");
      app.Log(lastFailure);
    }
  }
  Outcome outcome = failed < TransferAttempts ? Outcome::Ok() : Outcome::Failed(lastFailure);
  if (outcome.ok()) {
    app.Log(app._("Die Einstellungen wurden übertragen!"));
    ReadOut(app, {.quiet = true});
  }
  f.pbAktiv.setVisible(false);
  f.bbSend.setEnabled(true);
  return outcome;
}

void bbSendClick(App& app) { TransferSettings(app); }

}  // namespace tq58
