#include "device/SetupEditor.h"

#include <array>

#include "device/DeviceImage.h"
#include "locale/Format.h"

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

// The one-byte cells that an up-down edits, in cell order.
struct ByteCell {
  int cell;
  UpDown* upDown;
};

std::array<ByteCell, 15> ByteCells(MainForm& f) {
  return {{{cell::MinTime, &f.udMinTime},
           {cell::On, &f.udOn},
           {3, &f.udW1Min},
           {4, &f.udW1Max},
           {5, &f.udW2Min},
           {6, &f.udW2Max},
           {7, &f.udW3Min},
           {8, &f.udW3Max},
           {9, &f.udW1Hyst},
           {10, &f.udW2Hyst},
           {11, &f.udW3Hyst},
           {cell::WTmin, &f.udWTmin},
           {cell::RefTime, &f.udRefTime},
           {cell::RefKorrTime, &f.udRefKorrTime},
           {cell::RefKorrWindow, &f.udRefKorrWindow}}};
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
  // The three windows and their hystereses, cells 3 to 11.
  for (const ByteCell& b : ByteCells(f))
    if (b.cell >= cell::W1Min && b.cell <= cell::W3Hyst)
      b.upDown->setPosition(img[static_cast<std::size_t>(b.cell)]);
  f.udWTmin.setPosition(img[cell::WTmin]);
  udWTminClick(app);
  f.udRefTime.setPosition(img[cell::RefTime]);
  udRefTimeClick(app);
  f.udRefKorrTime.setPosition(img[cell::RefKorrTime]);
  udRefKorrTimeClick(app);
  f.udRefKorrWindow.setPosition(img[cell::RefKorrWindow]);

  int refStartMin = Cell16(app, cell::RefStartMin);
  if (refStartMin == 0 || refStartMin == 0xFFFF) {
    app.Log(app._("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !"));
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
  for (const ByteCell& b : ByteCells(f)) SetCell(app, b.cell, b.upDown->position());
  SetCell16(app, cell::RefStartMin, f.udRefStartMin.position());
  SetCell(app, cell::Zyklen, f.cbZyklen.itemIndex());  // none selected: 255
  SetCell16(app, cell::DAC_Min, f.udDAC_Min.position());
  SetCell16(app, cell::DAC_Max, f.udDAC_Max.position());
  SetCell16(app, cell::DACMinDiff, f.udDACMinDiff.position());
}

}  // namespace tq58
