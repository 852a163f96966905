#include "state/SetupEditor.h"

#include <span>

#include "link/Protocol.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

namespace {

UpDown& UpDownOf(const MainForm& f, const SetupField& field) {
  return dynamic_cast<UpDown&>(*f.Find(field.control));
}
ComboBox& ListOf(const MainForm& f, const SetupField& field) {
  return dynamic_cast<ComboBox&>(*f.Find(field.control));
}

// What the up-down's click handler writes into its edit.
void ShowText(App& app, const SetupField& field) {
  const UpDown& upDown = UpDownOf(app.form, field);
  upDown.edit().setText(field.text(upDown.position()));
}

std::span<std::uint8_t, SetupBlockSize> ImageCells(App& app) {
  return std::span<std::uint8_t, SetupBlockSize>(app.DeviceImage.data(), SetupBlockSize);
}

}  // namespace

void udMinTimeClick(App& app) { ShowText(app, setupfield::Named("MinTime")); }
void udOnClick(App& app) { ShowText(app, setupfield::Named("On")); }
void udWTminClick(App& app) { ShowText(app, setupfield::Named("WTmin")); }
void udRefTimeClick(App& app) { ShowText(app, setupfield::Named("RefTime")); }
void udRefKorrTimeClick(App& app) { ShowText(app, setupfield::Named("RefKorrTime")); }
void udStartwertClick(App& app) {
  app.form.edStartwert.setText(PulseWidthText(app.form.udStartwert.position()));
}

// Field by field in cell order. A list selects the item of the value (beyond its items:
// none); an up-down brings the value to the nearest bound of its range. The image itself is
// not changed, not even by a correction.
void SetFormA(App& app, bool logCorrections) {
  MainForm& f = app.form;
  for (const SetupField& field : SetupFields()) {
    const Corrected value = CorrectField(field, FieldValue(field, ImageCells(app)));
    if (value.corrected && logCorrections) app.Log(app._("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !"));
    if (field.isList()) {
      ListOf(f, field).setItemIndex(value.value);
      continue;
    }
    UpDownOf(f, field).setPosition(value.value);
    if (field.edit == SetupField::Edit::Handler) ShowText(app, field);
  }
}

// Field by field in cell order; the cells without a field are neither read nor written.
void set_var(App& app) {
  const MainForm& f = app.form;
  for (const SetupField& field : SetupFields())
    StoreField(field, ImageCells(app),
               field.isList() ? ListOf(f, field).itemIndex() : UpDownOf(f, field).position());
}

}  // namespace tq58
