/*
 * Checks the typed ID in stages, so that a wrong entry ends before the device is addressed:
 * question, number, range, path, catalogue, and only then the write. The other handlers look up
 * the ID reported last and choose the catalogue file; both paths share the catalogue lookup and
 * its result text.
 */
#include "state/IdTransfer.h"

#include "tq58/Identity.h"
#include "tq58/Format.h"
#include "tq58/StrToInt.h"

namespace tq58 {

namespace {

constexpr std::int32_t HighestId = 0xFFFF;

}  // namespace

std::string CatalogueResultText(const CatalogueEntry& entry) {
  return entry.type + ", " + entry.legend + ", " + entry.date;
}

std::string InvalidIntegerText(const App& app, const std::string& text) {
  return Format(app._("'%s' ist kein gültiger Integerwert"), {text});
}

bool ConfirmIdTransfer(App& app) {
  return app.device.Ask(IdTransferQuestion());
}

Outcome TransferDeviceId(App& app, bool confirmed) {
  MainForm& f = app.form;
  if (!confirmed && !ConfirmIdTransfer(app)) return Outcome::Refused();

  const std::optional<std::int32_t> id = StrToInt(f.edID.text());
  if (!id) {
    const std::string error = InvalidIntegerText(app, f.edID.text());
    app.host.ShowError(error);
    return Outcome::FailedQuietly(error);
  }
  // Must precede the cast to 16 bits below, which would turn 65536 into 0 and write that.
  if (*id < 0 || *id > HighestId) {
    const std::string box =
        app._("FEHLER:\nDie eingetragene ID ist falsch!\n\n(Bereich 0-65535)\n");
    app.host.Inform(box);
    return Outcome::FailedQuietly(box);
  }
  const std::string path = f.edPfadID.text();
  if (path.empty()) {
    const std::string box = app._("FEHLER:\nKein Pfad für die ID-Datei eingetragen !!!\n");
    app.host.Inform(box);
    return Outcome::FailedQuietly(box);
  }

  CatalogueEntry entry;
  const int found = LookupCatalogueId(path, *id, entry);
  // Cleared only once the entries have passed, so the boxes above leave the log alone and a failed
  // lookup's line starts an empty one.
  f.Memo1.Clear();
  if (found != 0) {
    f.lblTypID.setCaption(IdNotFoundText);
    app.Log(IdNotFoundText);
    return Outcome::Failed(IdNotFoundText);
  }

  // bbSendID is disabled while the two cells are written (WindowClient::OnProgress).
  const Result<IdWritten> written =
      WriteDeviceId(app.device, static_cast<std::uint16_t>(*id), Confirmation::AskedAlready);
  // Without a backup nothing was written, and the labels stay as they were.
  if (!written && written.failure().kind == Failure::Kind::NotBackedUp)
    return app.OutcomeOf(written);
  // After a failure other than the missing backup, lblHWID keeps its old number while lblTypID
  // still takes the catalogue's text.
  if (written) f.lblHWID.setCaption(std::to_string(written->id));
  f.lblTypID.setCaption(CatalogueResultText(entry));
  return app.OutcomeOf(written);
}

void bbSendIDClick(App& app) {
  TransferDeviceId(app);
}

void bID_typClick(App& app) {
  MainForm& f = app.form;
  // At 0 the click ends without a lookup and changes no label, log or button.
  if (app.DeviceId == 0) return;
  CatalogueEntry entry;
  if (LookupCatalogueId(f.edPfadID.text(), app.DeviceId, entry) != 0) {
    f.lblTypID.setCaption(IdNotFoundText);
    app.Log(IdNotFoundText);
    return;
  }
  f.lblTypID.setCaption(CatalogueResultText(entry));
  app.Log(f.lblTypID.caption());
  // Reached only with an entry found; a failed lookup leaves the button as it is.
  f.bbSendID.setEnabled(true);
}

void edPfadIDDblClick(App& app) {
  const std::optional<std::string> path = app.host.OpenFileDialog(app.form.dlgOpenID);
  // A cancelled dialog keeps the path already entered.
  if (path) app.form.edPfadID.setText(*path);
}

}  // namespace tq58
