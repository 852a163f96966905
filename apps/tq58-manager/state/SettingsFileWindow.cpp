#include "state/SettingsFileWindow.h"

#include <algorithm>

#include "state/SetupEditor.h"
#include "tq58/Format.h"

namespace tq58 {

SettingsFile CurrentSettings(const App& app) {
  SettingsFile file;
  file.hwid = app.form.lblHWID.caption();
  file.version = static_cast<std::uint8_t>(ProgramVersion);
  std::copy_n(app.DeviceImage.begin(), file.cells.size(), file.cells.begin());
  file.legend = app.form.edComment.text();
  return file;
}

void ApplySettingsFile(App& app, const SettingsFile& file) {
  app.form.lblHWID.setCaption(file.hwid);
  std::copy(file.cells.begin(), file.cells.end(), app.DeviceImage.begin());
  app.form.edComment.setText(file.legend);
  app.Log(FileVersionLine(app.catalogue, file.version));
  SetFormA(app);
}

Outcome LoadSettingsFile(App& app, const std::string& path, SettingsFileFault* fault) {
  SettingsFileFault why = SettingsFileFault::Unreadable;
  const std::optional<SettingsFile> file = ReadSettingsFile(path, &why);
  if (fault) *fault = why;
  if (!file) return Outcome::FailedQuietly(SettingsFileFaultReason(app.catalogue, why));
  ApplySettingsFile(app, *file);
  return Outcome::Ok();
}

Outcome SaveSettingsFile(App& app, const std::string& path) {
  bool codePageLost = false;
  const Outcome saved = SaveSettings(app.catalogue, CurrentSettings(app), path, codePageLost);
  if (saved.ok() && codePageLost) app.Log(CodePageLostLine(app.catalogue, path));
  return saved;
}

void bbLoadClick(App& app) {
  app.form.Memo1.setColour(Colour::Window);
  const std::optional<std::string> path = app.host.OpenFileDialog(app.form.dlgOpen);
  if (!path) return;
  SettingsFileFault fault = SettingsFileFault::Unreadable;
  if (const Outcome loaded = LoadSettingsFile(app, *path, &fault); !loaded.ok()) {
    if (fault == SettingsFileFault::Unreadable) {
      app.Log(Format(app._("FEHLER: Datei %s kann nicht gelesen werden, es wurde nichts geladen !"),
                     {*path}));
    } else {
      app.Log(Format(app._("FEHLER: Datei %s ist keine Einstellungsdatei (%s), es wurde nichts "
                           "geladen !"),
                     {*path, loaded.reason()}));
    }
    app.host.MessageBeep(MB_ICONWARNING);
  }
}

void bbSaveClick(App& app) {
  set_var(app);
  app.form.Memo1.setColour(Colour::Window);
  const std::optional<std::string> path = app.host.SaveFileDialog(app.form.dlgSave);
  if (!path) return;
  if (const Outcome saved = SaveSettingsFile(app, *path); !saved.ok()) {
    app.Log(Format(app._("FEHLER: Datei %s wurde NICHT gespeichert (%s) !"),
                   {*path, saved.reason()}));
    app.host.MessageBeep(MB_ICONWARNING);
  }
}

}  // namespace tq58
