#include "device/SetupEditor.h"

#include "device/DeviceImage.h"
#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {

constexpr int DefaultRefStartMin = 400;

int Cell16(const App& app, int n) {
  return app.DeviceImage[static_cast<std::size_t>(n)] << 8 |
         app.DeviceImage[static_cast<std::size_t>(n + 1)];
}

void SetCell(App& app, int n, int value) {
  app.DeviceImage[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(value & 0xFF);
}

void SetCell16(App& app, int n, int value) {
  SetCell(app, n, value >> 8);
  SetCell(app, n + 1, value);
}

}  // namespace

std::string MinTimeText(int p) {
  return p == 0 ? std::string("Keine Mindestzeit") : std::to_string(5 * p) + "ms";
}

std::string PulseWidthText(int p) {
  // 4.6 + 0.24571 * p microseconds, in units of 0.00001 us so that nothing is rounded
  // before the cut to tenths.
  const long long hundredThousandths = 460000LL + 24571LL * p;
  const long long tenths = hundredThousandths / 10000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "us";
}

std::string WTminText(int p) { return std::to_string(5 * p) + "ms"; }

std::string RefTimeText(int p) {
  // p steps of 51.2 ms; 512 * p is exact in tenths of milliseconds.
  return Format("%2.2fs", {static_cast<double>(512 * p) / 10000.0});
}

std::string RefKorrTimeText(int p) { return std::to_string(p) + "s"; }

void udMinTimeClick(App& app) {
  app.form.edMinTime.setText(MinTimeText(app.form.udMinTime.position()));
}
void udOnClick(App& app) { app.form.edOn.setText(PulseWidthText(app.form.udOn.position())); }
void udWTminClick(App& app) { app.form.edWTmin.setText(WTminText(app.form.udWTmin.position())); }
void udRefTimeClick(App& app) {
  app.form.edRefTime.setText(RefTimeText(app.form.udRefTime.position()));
}
void udRefKorrTimeClick(App& app) {
  app.form.edRefKorrTime.setText(RefKorrTimeText(app.form.udRefKorrTime.position()));
}
void udStartwertClick(App& app) {
  app.form.edStartwert.setText(PulseWidthText(app.form.udStartwert.position()));
}

void SetFormA(App& app) {
  MainForm& f = app.form;
  const auto& img = app.DeviceImage;
  f.cbOutTyp.setItemIndex(img[cell::OutTyp] & 0x03);
  f.cbOutputNONC.setItemIndex((img[cell::OutTyp] & OutputNcBit) ? 1 : 0);
  f.udMinTime.setPosition(img[cell::MinTime]);
  udMinTimeClick(app);
  f.udOn.setPosition(img[cell::On]);
  udOnClick(app);
  UpDown* windows[] = {&f.udW1Min, &f.udW1Max, &f.udW2Min, &f.udW2Max, &f.udW3Min, &f.udW3Max};
  for (int i = 0; i < 6; ++i) windows[i]->setPosition(img[static_cast<std::size_t>(cell::W1Min + i)]);
  UpDown* hysts[] = {&f.udW1Hyst, &f.udW2Hyst, &f.udW3Hyst};
  for (int i = 0; i < 3; ++i) hysts[i]->setPosition(img[static_cast<std::size_t>(cell::W1Hyst + i)]);
  f.udWTmin.setPosition(img[cell::WTmin]);
  udWTminClick(app);
  f.udRefTime.setPosition(img[cell::RefTime]);
  udRefTimeClick(app);
  f.udRefKorrTime.setPosition(img[cell::RefKorrTime]);
  udRefKorrTimeClick(app);
  f.udRefKorrWindow.setPosition(img[cell::RefKorrWindow]);

  int refStartMin = Cell16(app, cell::RefStartMin);
  if (refStartMin == 0 || refStartMin == 0xFFFF) {
    app.Log(_("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !"));
    refStartMin = DefaultRefStartMin;
  }
  f.udRefStartMin.setPosition(refStartMin);

  f.cbZyklen.setItemIndex(img[cell::Zyklen]);  // beyond the list: nothing selected
  f.udDAC_Min.setPosition(Cell16(app, cell::DAC_Min));
  f.udDAC_Max.setPosition(Cell16(app, cell::DAC_Max));
  f.udDACMinDiff.setPosition(Cell16(app, cell::DACMinDiff));
}

void set_var(App& app) {
  MainForm& f = app.form;
  int cell0 = f.cbOutTyp.itemIndex();
  if (f.cbOutputNONC.itemIndex() != 0) cell0 |= OutputNcBit;
  SetCell(app, cell::OutTyp, cell0);
  const int byteCells[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18};
  for (int i = 0; i < 15; ++i) SetCell(app, byteCells[i], f.byteCellUpDowns[i]->position());
  SetCell16(app, cell::RefStartMin, f.udRefStartMin.position());
  SetCell(app, cell::Zyklen, f.cbZyklen.itemIndex());  // none selected: 255
  SetCell16(app, cell::DAC_Min, f.udDAC_Min.position());
  SetCell16(app, cell::DAC_Max, f.udDAC_Max.position());
  SetCell16(app, cell::DACMinDiff, f.udDACMinDiff.position());
}

}  // namespace tq58
