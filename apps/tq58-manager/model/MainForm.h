/*
 * Creates the main window's controls through member initialisers. Each one calls add or a helper
 * built on it, which stores the control in the form's list and returns a reference, so the form
 * owns the objects and the members only name them. Initialisers run in the order of declaration,
 * and that order matters: a group must stand before the controls that take it as parent, and an
 * edit before its up-down. The constructor then sets hints and first states on the finished
 * controls.
 */
#pragma once
// The main window as data: every named control with its form values (caption, hint,
// place, range, initial state). Groups' places are the window's layout; the places
// inside the groups are ours.

#include "model/Form.h"

namespace tq58 {

// The references stay valid while the form's list grows, since the list holds pointers to
// separately allocated controls. Find reaches the same objects by their name string. For controls
// added directly that string repeats the member's name, so rename both together; for a setup field
// it comes from field.control.
class MainForm : public Form {
 public:
  MainForm();

  // Info: the live values of the read-out.
  GroupBox& gbInfo = add<GroupBox>("gbInfo", this, Rect{8, 8, 225, 145}, "Info");
  // The question mark stands until a value is written. Places inside a group count from the
  // group's corner, not the window's.
  Label& lblADC = add<Label>("lblADC", &gbInfo, Rect{10, 22, 200, 18}, "?");
  Label& lblADC_Ref = add<Label>("lblADC_Ref", &gbInfo, Rect{10, 44, 200, 18}, "?");
  Label& lblW = add<Label>("lblW", &gbInfo, Rect{10, 66, 110, 18}, "?");
  Label& lblOut = add<Label>("lblOut", &gbInfo, Rect{130, 66, 80, 18}, "?");
  Label& lblDAC = add<Label>("lblDAC", &gbInfo, Rect{10, 88, 200, 18}, "?");
  // Carries its whole message from the start. The constructor hides it, so showing the error takes
  // only setVisible(true).
  Label& lblError = add<Label>("lblError", &gbInfo, Rect{10, 112, 200, 18}, "Error, Sensor belegt");

  // Ausgang: switching output.
  GroupBox& gbMinTime = add<GroupBox>("gbMinTime", this, Rect{248, 8, 169, 145}, "Ausgang");
  // Control name, items and first selection come from the setup field; only the parent, the place
  // and the dropDownList flag are given here.
  ComboBox& cbOutTyp = addFieldList(setupfield::Named("OutTyp"), &gbMinTime,
                                            Rect{10, 24, 148, 26}, true);
  ComboBox& cbOutputNONC = addFieldList(setupfield::Named("OutputNONC"), &gbMinTime,
                                                Rect{10, 58, 148, 26}, true);
  Edit& edMinTime = add<Edit>("edMinTime", &gbMinTime, Rect{10, 96, 130, 26}, "");
  // The arrows take the 17 pixels right of the edit, from 10 + 130 = 140 to 157, almost level with
  // the lists above, which end at 158.
  UpDown& udMinTime = addFieldUpDown(setupfield::Named("MinTime"), &gbMinTime, edMinTime);

  // A child of the window itself, so disabling one of the groups leaves it usable.
  Memo& Memo1 = add<Memo>("Memo1", this, Rect{424, 16, 449, 369});

  // Setup: windows, hystereses, times and the window calibrations.
  GroupBox& gbSetupWindows =
      add<GroupBox>("gbSetupWindows", this, Rect{8, 160, 409, 209}, "Setup");
  Label& Label4 = add<Label>("Label4", &gbSetupWindows, Rect{30, 18, 70, 16}, "Min [%]");
  Label& Label5 = add<Label>("Label5", &gbSetupWindows, Rect{130, 18, 70, 16}, "Max[%]");
  Label& Label1 = add<Label>("Label1", &gbSetupWindows, Rect{232, 18, 50, 16}, "Hyst");
  // The three window rows share one grid, 30 apart (36, 66, 96). The arrows beside this edit span
  // 58 to 75, just short of the label at 78, so a wider edit would push them into the label.
  Edit& edW1Min = add<Edit>("edW1Min", &gbSetupWindows, Rect{10, 36, 48, 24}, "");
  UpDown& udW1Min = addFieldUpDown(setupfield::Named("W1Min"), &gbSetupWindows, edW1Min);
  Label& lblW1Min = add<Label>("lblW1Min", &gbSetupWindows, Rect{78, 40, 40, 16}, "?");
  Edit& edW1Max = add<Edit>("edW1Max", &gbSetupWindows, Rect{120, 36, 48, 24}, "");
  UpDown& udW1Max = addFieldUpDown(setupfield::Named("W1Max"), &gbSetupWindows, edW1Max);
  Label& lblW1Max = add<Label>("lblW1Max", &gbSetupWindows, Rect{188, 40, 40, 16}, "?");
  Edit& edW1Hyst = add<Edit>("edW1Hyst", &gbSetupWindows, Rect{232, 36, 40, 24}, "");
  UpDown& udW1Hyst = addFieldUpDown(setupfield::Named("W1Hyst"), &gbSetupWindows, edW1Hyst);
  Button& bbAbgleich1 = add<Button>("bbAbgleich1", &gbSetupWindows, Rect{300, 34, 100, 28}, "Referenz 1");
  Edit& edW2Min = add<Edit>("edW2Min", &gbSetupWindows, Rect{10, 66, 48, 24}, "");
  UpDown& udW2Min = addFieldUpDown(setupfield::Named("W2Min"), &gbSetupWindows, edW2Min);
  Label& lblW2Min = add<Label>("lblW2Min", &gbSetupWindows, Rect{78, 70, 40, 16}, "?");
  Edit& edW2Max = add<Edit>("edW2Max", &gbSetupWindows, Rect{120, 66, 48, 24}, "");
  UpDown& udW2Max = addFieldUpDown(setupfield::Named("W2Max"), &gbSetupWindows, edW2Max);
  Label& lblW2Max = add<Label>("lblW2Max", &gbSetupWindows, Rect{188, 70, 40, 16}, "?");
  Edit& edW2Hyst = add<Edit>("edW2Hyst", &gbSetupWindows, Rect{232, 66, 40, 24}, "");
  UpDown& udW2Hyst = addFieldUpDown(setupfield::Named("W2Hyst"), &gbSetupWindows, edW2Hyst);
  Button& bbAbgleich2 = add<Button>("bbAbgleich2", &gbSetupWindows, Rect{300, 64, 100, 28}, "Referenz 2");
  Edit& edW3Min = add<Edit>("edW3Min", &gbSetupWindows, Rect{10, 96, 48, 24}, "");
  UpDown& udW3Min = addFieldUpDown(setupfield::Named("W3Min"), &gbSetupWindows, edW3Min);
  Label& lblW3Min = add<Label>("lblW3Min", &gbSetupWindows, Rect{78, 100, 40, 16}, "?");
  Edit& edW3Max = add<Edit>("edW3Max", &gbSetupWindows, Rect{120, 96, 48, 24}, "");
  UpDown& udW3Max = addFieldUpDown(setupfield::Named("W3Max"), &gbSetupWindows, edW3Max);
  Label& lblW3Max = add<Label>("lblW3Max", &gbSetupWindows, Rect{188, 100, 40, 16}, "?");
  Edit& edW3Hyst = add<Edit>("edW3Hyst", &gbSetupWindows, Rect{232, 96, 40, 24}, "");
  UpDown& udW3Hyst = addFieldUpDown(setupfield::Named("W3Hyst"), &gbSetupWindows, edW3Hyst);
  Button& bbAbgleich3 = add<Button>("bbAbgleich3", &gbSetupWindows, Rect{300, 94, 100, 28}, "Referenz 3");
  // The wider edits of this row still leave room for their arrows: 10 + 70 + 17 = 97, and the next
  // edit begins at 104. The empty text is replaced at construction only where the field's up-down
  // follows; otherwise it stays until something writes it.
  Edit& edWTmin = add<Edit>("edWTmin", &gbSetupWindows, Rect{10, 134, 70, 24}, "");
  UpDown& udWTmin = addFieldUpDown(setupfield::Named("WTmin"), &gbSetupWindows, edWTmin);
  Edit& edRefTime = add<Edit>("edRefTime", &gbSetupWindows, Rect{104, 134, 70, 24}, "");
  UpDown& udRefTime = addFieldUpDown(setupfield::Named("RefTime"), &gbSetupWindows, edRefTime);
  Edit& edRefKorrTime = add<Edit>("edRefKorrTime", &gbSetupWindows, Rect{198, 134, 60, 24}, "");
  UpDown& udRefKorrTime = addFieldUpDown(setupfield::Named("RefKorrTime"), &gbSetupWindows, edRefKorrTime);
  Edit& edRefKorrWindow = add<Edit>("edRefKorrWindow", &gbSetupWindows, Rect{10, 170, 70, 24}, "");
  UpDown& udRefKorrWindow = addFieldUpDown(setupfield::Named("RefKorrWindow"), &gbSetupWindows, edRefKorrWindow);
  Edit& edRefStartMin = add<Edit>("edRefStartMin", &gbSetupWindows, Rect{104, 170, 70, 24}, "");
  UpDown& udRefStartMin = addFieldUpDown(setupfield::Named("RefStartMin"), &gbSetupWindows, edRefStartMin);
  Button& bbAbgleichRef =
      add<Button>("bbAbgleichRef", &gbSetupWindows, Rect{280, 166, 120, 30}, "Referenzwerte");

  // Global: pulse width and averaging.
  GroupBox& gbGlobal = add<GroupBox>("gbGlobal", this, Rect{8, 376, 113, 89}, "Global");
  Edit& edOn = add<Edit>("edOn", &gbGlobal, Rect{8, 22, 78, 24}, "");
  UpDown& udOn = addFieldUpDown(setupfield::Named("On"), &gbGlobal, edOn);
  // The one setup list built with dropDownList false.
  ComboBox& cbZyklen = addFieldList(setupfield::Named("Zyklen"), &gbGlobal, Rect{8, 54, 97, 26}, false);

  // DAC range and its calibrations.
  GroupBox& gbDAC = add<GroupBox>("gbDAC", this, Rect{128, 376, 289, 89}, "DAC");
  Edit& edDAC_Min = add<Edit>("edDAC_Min", &gbDAC, Rect{8, 22, 66, 24}, "");
  UpDown& udDAC_Min = addFieldUpDown(setupfield::Named("DAC_Min"), &gbDAC, edDAC_Min);
  Edit& edDAC_Max = add<Edit>("edDAC_Max", &gbDAC, Rect{100, 22, 66, 24}, "");
  UpDown& udDAC_Max = addFieldUpDown(setupfield::Named("DAC_Max"), &gbDAC, edDAC_Max);
  Edit& edDACMinDiff = add<Edit>("edDACMinDiff", &gbDAC, Rect{192, 22, 66, 24}, "");
  UpDown& udDACMinDiff = addFieldUpDown(setupfield::Named("DACMinDiff"), &gbDAC, edDACMinDiff);
  // As wide as the edit above it together with its arrows: 66 + 17 = 83.
  Button& bbDAC_Min = add<Button>("bbDAC_Min", &gbDAC, Rect{8, 52, 83, 28}, "Min");
  Button& bbDAC_Max = add<Button>("bbDAC_Max", &gbDAC, Rect{100, 52, 83, 28}, "Max");

  // Abgleich: the automatic adjustment.
  GroupBox& gbAbgleich = add<GroupBox>("gbAbgleich", this, Rect{432, 400, 441, 65}, "Abgleich");
  Button& bbAbgleich = add<Button>("bbAbgleich", &gbAbgleich, Rect{8, 24, 160, 30}, "Start Abgleich -->");
  // Its up-down does not follow, so nothing writes this edit at construction. The text "1" has to
  // be kept equal to the up-down's first position by hand.
  Edit& edStartwert = add<Edit>("edStartwert", &gbAbgleich, Rect{184, 26, 90, 24}, "1");
  // This up-down and udZielwert are not built from a setup field, so their names, ranges and first
  // positions are given here.
  UpDown& udStartwert = addUpDown("udStartwert", &gbAbgleich, edStartwert.place(), edStartwert, 0,
                                  34, 1, false);
  // The empty text is enough: the following up-down writes "1" as it is constructed. A typed 1024
  // lies outside 0..1023, so the position goes back to where the entry began and the edit is
  // marked.
  Edit& edZielwert = add<Edit>("edZielwert", &gbAbgleich, Rect{310, 26, 90, 24}, "");
  UpDown& udZielwert = addUpDown("udZielwert", &gbAbgleich, edZielwert.place(), edZielwert, 0,
                                 1023, 1, true);

  // ID: catalogue path, ID and its transfer.
  GroupBox& gbID = add<GroupBox>("gbID", this, Rect{8, 474, 865, 49}, "ID");
  Edit& edPfadID = add<Edit>("edPfadID", &gbID, Rect{200, 18, 380, 24}, "");
  // No up-down is tied to this edit, so nothing here checks the typed text against a range.
  Edit& edID = add<Edit>("edID", &gbID, Rect{590, 18, 80, 24}, "0");
  // In Qt button texts the ampersand marks the next letter as the keyboard shortcut.
  Button& bbSendID = add<Button>("bbSendID", &gbID, Rect{680, 16, 130, 28}, "&ID übertragen");
  Button& bID_typ = add<Button>("bID_typ", &gbID, Rect{816, 16, 40, 28}, "?");
  // A child of the window although it lies over gbID: 16, 480 in the window is 8, 6 inside the
  // group. It must therefore be shown and hidden separately, as the constructor does when it hides
  // both.
  Label& lblTypID = add<Label>("lblTypID", this, Rect{16, 480, 180, 18}, "?");

  // Version.
  GroupBox& gbVersion = add<GroupBox>("gbVersion", this, Rect{640, 520, 233, 57}, "Version");
  Label& lblVersion = add<Label>("lblVersion", &gbVersion, Rect{8, 20, 44, 16}, "V?.?");
  Label& lblWVer = add<Label>("lblWVer", &gbVersion, Rect{56, 20, 52, 16}, "V?.?x");
  Label& lblHWID = add<Label>("lblHWID", &gbVersion, Rect{8, 38, 100, 16}, "HW-ID?");
  Button& bbReadVersion = add<Button>("bbReadVersion", &gbVersion, Rect{116, 18, 108, 30}, "Version ?");

  // Ends at 456 + 177 = 633, just left of gbVersion, which begins at 640 at the same height.
  Label& lblUpdate = add<Label>("lblUpdate", this, Rect{456, 528, 177, 20}, "Gerät NICHT trennen!");
  Edit& edComment = add<Edit>("edComment", this, Rect{8, 552, 625, 24}, DefaultSetupComment);
  // Begins right where the comment edit ends, at 552 + 24 = 576. Positions are clamped to 0..100,
  // so 120 counts as 100.
  ProgressBar& pbAktiv = add<ProgressBar>("pbAktiv", this, Rect{8, 576, 625, 9}, 0, 100);

  // Datei: settings files.
  GroupBox& gbDatei = add<GroupBox>("gbDatei", this, Rect{8, 584, 241, 97}, "Datei");
  // Both file buttons are usable from the start, unlike bbRead and bbSend, which the constructor
  // disables.
  Button& bbLoad = add<Button>("bbLoad", &gbDatei, Rect{10, 30, 105, 40}, "Laden");
  Button& bbSave = add<Button>("bbSave", &gbDatei, Rect{126, 30, 105, 40}, "Speichern");

  // Gerät: device buttons.
  GroupBox& gbGeraet = add<GroupBox>("gbGeraet", this, Rect{257, 584, 376, 97}, "Gerät");
  Button& bbRead = add<Button>("bbRead", &gbGeraet, Rect{8, 22, 86, 32}, "Read");
  // Keeps its state between clicks, so down() can stand for a mode that lasts until the next
  // click. A user's click has to come in through Toggle.
  SpeedButton& sbAbfrage = add<SpeedButton>("sbAbfrage", &gbGeraet, Rect{8, 58, 86, 32}, "Live");
  // Opens the chart window; it lies in the group's free space beside Live, which feeds it.
  Button& bGrafik = add<Button>("bGrafik", &gbGeraet, Rect{100, 58, 90, 32}, "Grafik");
  Button& bbSend = add<Button>("bbSend", &gbGeraet, Rect{100, 22, 90, 32}, "Übertragen");
  Button& bbUpdate = add<Button>("bbUpdate", &gbGeraet, Rect{196, 22, 86, 32}, "&Update");
  Button& bInfo = add<Button>("bInfo", &gbGeraet, Rect{288, 22, 80, 32}, "Info");

  // Dongle: adapter choice and connection.
  GroupBox& gbDongle = add<GroupBox>("gbDongle", this, Rect{641, 584, 232, 97}, "Dongle");
  Button& bbSearchCom = add<Button>("bbSearchCom", &gbDongle, Rect{8, 22, 56, 28}, "Ports");
  // Starts without items, so selectedText is empty until the list is filled and an item selected.
  // setItems drops the selection, so set the index after filling.
  ComboBox& cbCom = add<ComboBox>("cbCom", &gbDongle, Rect{70, 22, 154, 28},
                                  std::vector<std::string>{}, true);
  Button& bbConnect = add<Button>("bbConnect", &gbDongle, Rect{8, 58, 105, 32}, "&Verbinden");
  Button& bbDisconnect = add<Button>("bbDisconnect", &gbDongle, Rect{119, 58, 105, 32}, "Trennen");

  // Non-visual components.
  Timer& Timer1 = add<Timer>("Timer1", 500);
  // mustExist is false here because saving may name a new file; the three open dialogs below pass
  // true. The dialogs have no parent or place, yet they sit in the form's list and Find reaches
  // them too. A filter alternates description and pattern, separated by '|'.
  FileDialog& dlgSave = add<FileDialog>("dlgSave", "Einstellungen (*.ini)|*.ini", "ini", false);
  FileDialog& dlgOpen = add<FileDialog>(
      "dlgOpen", "Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini", "ini", true);
  FileDialog& dlgOpenHex = add<FileDialog>("dlgOpenHex", "code (*.hex)|*.hex", "", true);
  FileDialog& dlgOpenID = add<FileDialog>("dlgOpenID", " (*.json)|*.json", "", true);

};

}  // namespace tq58
