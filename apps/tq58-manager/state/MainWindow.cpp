#include "state/MainWindow.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "state/BusWatch.h"
#include "state/Calibration.h"
#include "state/IdTransfer.h"
#include "state/MemoryEditor.h"
#include "state/Operations.h"
#include "state/Preferences.h"
#include "state/ServiceConsole.h"
#include "state/SettingsFileWindow.h"
#include "state/SetupEditor.h"
#include "state/TranslateComponent.h"
#include "state/Update.h"
#include "tq58/Format.h"
#include "tq58/Port.h"
#include "tq58/Ports.h"

namespace tq58 {

namespace {


// The window's way into an operation: refused while another one runs (OperationGuard).
template <typename Operation>
std::function<void()> Guarded(App& app, Operation operation) {
  return [&app, operation] {
    const OperationGuard guard(app);
    if (guard.acquired()) operation(app);
  };
}

// Live is the one control the window lets through during an operation on purpose: releasing
// it stops the continuous read-out during the tick's read-out. Pressing it then is refused,
// and the button comes back up.
void sbAbfrageEntered(App& app) {
  const OperationGuard guard(app);
  if (guard.acquired() || !app.form.sbAbfrage.down())
    sbAbfrageClick(app);
  else
    app.form.sbAbfrage.setDown(false);
}

// A port chosen while an operation runs is refused: the box shows the port in use again.
void cbComEntered(App& app) {
  const OperationGuard guard(app);
  if (guard.acquired()) {
    SelectPort(app);
    return;
  }
  const auto& items = app.form.cbCom.items();
  const auto inUse =
      std::find(items.begin(), items.end(), std::to_string(app.device.SelectedPortId()));
  app.form.cbCom.setItemIndex(inUse == items.end() ? -1 : static_cast<int>(inUse - items.begin()));
}

}  // namespace

std::string MainCaption() {
  return "TQ58-Manager V" + std::string(ProgramVersionText) + " - www.varnelo.example";
}

void WireMainForm(App& app) {
  MainForm& f = app.form;
  f.bbSearchCom.onClick = Guarded(app, [](App& a) { SearchPorts(a); });
  f.cbCom.onChange = [&app] { cbComEntered(app); };
  f.Memo1.onDblClick = [&app] { Memo1DblClick(app); };
  // A key typed while an operation handles pending events is not scanned then; its words stay
  // in the log for the next key.
  f.Memo1.onKeyDown = Guarded(app, Memo1KeyDown);
  f.bbConnect.onClick = Guarded(app, bbConnectClick);
  f.bbDisconnect.onClick = Guarded(app, bbDisconnectClick);
  f.bbReadVersion.onClick = Guarded(app, bbReadVersionClick);
  f.bbRead.onClick = Guarded(app, bbReadClick);
  f.sbAbfrage.onClick = [&app] { sbAbfrageEntered(app); };
  // Opening the chart touches no device: it is not refused while an operation runs.
  f.bGrafik.onClick = [&app] {
    if (app.onShowChart) app.onShowChart();
  };
  // A tick that finds an operation running is dropped; the timer fires again. Each tick looks
  // at the bus first: Live whose adapter has left is released instead of reading.
  f.Timer1.onTimer = Guarded(app, LiveTimerTick);
  f.bbSend.onClick = Guarded(app, bbSendClick);
  f.bbAbgleich1.onClick = Guarded(app, bbAbgleich1Click);
  f.bbAbgleich2.onClick = Guarded(app, bbAbgleich2Click);
  f.bbAbgleich3.onClick = Guarded(app, bbAbgleich3Click);
  f.bbDAC_Min.onClick = Guarded(app, bbDAC_MinClick);
  f.bbDAC_Max.onClick = Guarded(app, bbDAC_MaxClick);
  f.bbAbgleichRef.onClick = Guarded(app, bbAbgleichRefClick);
  f.bbAbgleich.onClick = Guarded(app, bbAbgleichClick);
  f.bInfo.onClick = Guarded(app, bInfoClick);
  f.bbUpdate.onClick = Guarded(app, bbUpdateClick);
  f.bbLoad.onClick = Guarded(app, bbLoadClick);
  f.bbSave.onClick = Guarded(app, bbSaveClick);
  f.bbSendID.onClick = Guarded(app, bbSendIDClick);
  f.bID_typ.onClick = Guarded(app, bID_typClick);
  f.edPfadID.onDblClick = Guarded(app, edPfadIDDblClick);
  // The up-downs only show their settings; they touch no device.
  f.udMinTime.onClick = [&app] { udMinTimeClick(app); };
  f.udOn.onClick = [&app] { udOnClick(app); };
  f.udWTmin.onClick = [&app] { udWTminClick(app); };
  f.udRefTime.onClick = [&app] { udRefTimeClick(app); };
  f.udRefKorrTime.onClick = [&app] { udRefKorrTimeClick(app); };
  f.udStartwert.onClick = [&app] { udStartwertClick(app); };

  // The memory editor, a window of its own beside this one, takes the same guard.
  MemoryForm& f2 = app.form2;
  f2.bWrite.onClick = Guarded(app, bWriteClick);
  f2.bRead.onClick = Guarded(app, bReadClick);
  f2.udAdrStart.onClick = [&app] { udAdrStartClick(app); };
}

void CreateMainForm(App& app) {
  FormCreate(app);
  MainFormConstructed(app);
}

void MainFormConstructed(App& app) {
  app.form.edID.digitsOnly = true;
  LoadPreferences(app);
  SetFormA(app);
}

void FormCreate(App& app) {
  app.catalogue.UseLanguage("en");
  TranslateComponent(app.form, app.catalogue);
}

void FormShow(App& app) {
  MainForm& f = app.form;
  for (Edit* e : {&f.edW1Min, &f.edW2Min, &f.edW3Min, &f.edW1Max, &f.edW2Max, &f.edW3Max,
                  &f.edDAC_Max, &f.edDAC_Min, &f.edDACMinDiff, &f.edZielwert})
    e->digitsOnly = true;
  f.setCaption(MainCaption());
  SearchPorts(app);
  LoadPreferences(app);
}

void FormClose(App& app) {
  app.PortComboIndex = app.form.cbCom.itemIndex();
  set_var(app);
  SavePreferences(app);
  app.device.ClosePort();
}

void SearchPorts(App& app) {
  MainForm& f = app.form;
  const std::vector<std::uint32_t> portIds = SearchPorts(app.device);
  f.cbCom.Clear();
  for (const std::uint32_t id : portIds) f.cbCom.Add(std::to_string(id));
  if (f.cbCom.items().empty()) {
    DisableDeviceControls(app);
  } else {
    if (f.cbCom.itemIndex() < 0) {
      f.cbCom.setItemIndex(0);
      SelectPort(app);
    }
    f.bbConnect.setEnabled(true);
  }
  f.gbDongle.setColour(Colour::BtnFace);
}

void SelectPort(App& app) {
  app.device.ClosePort();
  const std::string text = app.form.cbCom.selectedText();
  if (text.empty()) return;
  std::uint32_t id = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec == std::errc() && ptr == text.data() + text.size()) app.device.SelectPort(id);
}

void Memo1DblClick(App& app) {
  app.form.Memo1.Clear();
}

}  // namespace tq58
