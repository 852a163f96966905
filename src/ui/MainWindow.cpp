#include "ui/MainWindow.h"

#include <charconv>

#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "link/Adapter.h"
#include "locale/Format.h"
#include "locale/Gettext.h"
#include "storage/Preferences.h"

namespace tq58 {

namespace {

constexpr int PortSearchCapacity = 50;

void CloseOpenAdapter(App& app) {
  if (app.AdapterHandle == 0) return;
  CloseAdapter(app.ftd, app.clock, app.AdapterHandle);
  app.AdapterHandle = 0;
}

}  // namespace

std::string MainCaption() { return "TQ58-Manager V1.32 - www.varnelo.example"; }

void WireMainForm(App& app) {
  MainForm& f = app.form;
  f.bbSearchCom.onClick = [&app] { SearchPorts(app); };
  f.cbCom.onChange = [&app] { SelectPort(app); };
  f.Memo1.onDblClick = [&app] { Memo1DblClick(app); };
  f.bbConnect.onClick = [&app] { ConnectDevice(app); };
  f.bbDisconnect.onClick = [&app] { DisconnectDevice(app); };
  f.bbReadVersion.onClick = [&app] { QueryVersion(app); };
  f.bbRead.onClick = [&app] { bbReadClick(app); };
  f.sbAbfrage.onClick = [&app] { sbAbfrageClick(app); };
  f.Timer1.onTimer = [&app] { Timer1Timer(app); };
  f.bbSend.onClick = [&app] { bbSendClick(app); };
  f.udMinTime.onClick = [&app] { udMinTimeClick(app); };
  f.udOn.onClick = [&app] { udOnClick(app); };
  f.udWTmin.onClick = [&app] { udWTminClick(app); };
  f.udRefTime.onClick = [&app] { udRefTimeClick(app); };
  f.udRefKorrTime.onClick = [&app] { udRefKorrTimeClick(app); };
  f.udStartwert.onClick = [&app] { udStartwertClick(app); };
}

void MainFormConstructed(App& app) {
  app.form.edID.digitsOnly = true;
  LoadPreferences(app);
  SetFormA(app);
}

void FormCreate(App& app) {
  UseLanguage("en");
  TranslateComponent(app.form);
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
  CloseOpenAdapter(app);
}

void SearchPorts(App& app) {
  MainForm& f = app.form;
  f.Memo1.setColour(Colour::Window);
  CloseOpenAdapter(app);
  std::uint32_t portIds[PortSearchCapacity];
  const int found = ListAdapters(app.ftd, PortSearchCapacity, portIds);
  app.Log(_("------ Suche Ports ------"));
  app.Log(Format(_("%d Ports gefunden:"), {static_cast<long long>(found)}));
  f.cbCom.Clear();
  for (int i = 0; i < found; ++i) {
    const std::uint32_t id = portIds[i];
    app.Log(Format(_("%d. port-ID: %lu"), {static_cast<long long>(i + 1),
                                           static_cast<long long>(id)}));
    f.cbCom.Add(std::to_string(id));
  }
  app.Log(std::string(35, '-'));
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
  CloseOpenAdapter(app);
  const std::string text = app.form.cbCom.selectedText();
  if (text.empty()) return;
  std::uint32_t id = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec == std::errc() && ptr == text.data() + text.size()) app.SelectedPortId = id;
}

void Memo1DblClick(App& app) { app.form.Memo1.Clear(); }

}  // namespace tq58
