/*
 * Carries the window's state between runs through the preferences store. Loading falls back to a
 * default or keeps the present value where an entry is missing, so it also works on an empty
 * store.
 */
#include "state/Preferences.h"

#include "state/SetupEditor.h"

namespace tq58 {

namespace {

std::string SetupName(int n) { return "Setup" + std::to_string(n); }

void ShowAdminControls(MainForm& f) {
  for (Control* c : std::initializer_list<Control*>{&f.gbSetupWindows, &f.bInfo, &f.gbID,
                                                    &f.lblTypID})
    c->setVisible(true);
}

}  // namespace

void LoadPreferences(App& app) {
  const PreferencesStore& p = *app.preferences;
  MainForm& f = app.form;
  app.device.SelectPort(static_cast<std::uint32_t>(p.ReadInteger("ComPort").value_or(1)));
  app.PortComboIndex = p.ReadInteger("ComPortIndex").value_or(0);
  app.WarningsEnabled = p.ReadInteger("Warning").value_or(1) != 0;
  app.AdminMode = p.ReadInteger("Admin").value_or(0) != 0;
  // Only ever shows the controls; with Admin at 0 their visibility is left as it is.
  if (app.AdminMode) ShowAdminControls(f);
  // A missing entry keeps that byte of the image. A stored value is cut to its low eight bits: 300
  // (0x12C) becomes 44 (0x2C).
  for (int n = 0; n < 32; ++n)
    if (auto v = p.ReadInteger(SetupName(n)))
      app.DeviceImage[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(*v & 0xFF);
  f.edPfadID.setText(p.ReadString("edPfadID").value_or("ID.txt"));
  if (auto v = p.ReadInteger("Startwert")) {
    f.udStartwert.setPosition(*v);
    udStartwertClick(app);
  }
  if (auto v = p.ReadInteger("Zielwert")) f.udZielwert.setPosition(*v);
}

// Stores the image and PortComboIndex as they stand, so FormClose brings both up to date first.
// Warning and Admin are not written here, as the console stores them when they change.
void SavePreferences(App& app) {
  PreferencesStore& p = *app.preferences;
  const MainForm& f = app.form;
  p.WriteInteger("ComPort", static_cast<std::int32_t>(app.device.SelectedPortId()));
  p.WriteInteger("ComPortIndex", app.PortComboIndex);
  for (int n = 0; n < 32; ++n)
    p.WriteInteger(SetupName(n), app.DeviceImage[static_cast<std::size_t>(n)]);
  p.WriteString("edPfadID", f.edPfadID.text());
  p.WriteInteger("Startwert", f.udStartwert.position());
  p.WriteInteger("Zielwert", f.udZielwert.position());
  p.Flush();
}

}  // namespace tq58
