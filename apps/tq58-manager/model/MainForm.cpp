/*
 * Gives the main window its state at start: colours and fonts, hints, read-only edits, and which
 * controls are hidden or disabled. The header's member initialisers have created the controls by
 * then, so the code here only adjusts existing objects. No observer is set yet during
 * construction, so the setters merely store their values.
 */
#include "model/MainForm.h"

namespace tq58 {

namespace {

// One row of the hint table. The pointer does not own the control; the form does.
struct HintRow {
  Control* control;
  const char* hint;
};

}  // namespace

// The base form comes first, then the controls in their order of declaration, then this body.
MainForm::MainForm() : Form("Form1", 885, 690, "") {
  setColour(Colour::BtnFace);
  fontName = "MS Sans Serif";
  fontPixels = 14;

  // The members are references, so & yields the address of the control itself and is never null.
  // If a control were listed twice, the later row's hint would stay.
  const HintRow hints[] = {
      {&lblADC, "aktueller ADC Wert"},
      {&lblADC_Ref, "Referenzwert beim Einschalten (nach Verzögerung)"},
      {&lblDAC, "DAC"},
      {&lblW, "Fenster"},
      {&lblError, "Sensor belegt, Einschaltwert nicht ereicht"},
      {&lblW1Min, "Anzahl Lücken"},
      {&lblW1Max, "Anzahl Lücken"},
      {&lblW2Min, "Anzahl Lücken"},
      {&lblW2Max, "Anzahl Lücken"},
      {&lblW3Min, "Anzahl Lücken"},
      {&lblW3Max, "Anzahl Lücken"},
      {&cbOutTyp, "Schaltausgangstyp..."},
      {&cbOutputNONC, "Schaltausgang Schließer(NO) / Öffner (NC)"},
      {&cbZyklen, "Anzahl Mittelwertsbildung"},
      {&edMinTime, "Mindestzeit für Ausgang aktiv"},
      {&edOn, "TX Ein Pulsbreite"},
      {&edW1Min, "Fenster 1 Min"},
      {&edW1Max, "Fenster 1 Max"},
      {&edW2Min, "Fenster 2 Min"},
      {&edW2Max, "Fenster 2 Max"},
      {&edW3Min, "Fenster 3 Min"},
      {&edW3Max, "Fenster 3 Max"},
      {&edW1Hyst, "Hysterese für Abgleich Fenster 1"},
      {&edW2Hyst, "Hysterese für Abgleich Fenster 2"},
      {&edW3Hyst, "Hysterese für Abgleich Fenster 3"},
      {&edWTmin, "Mindestzeit bis Fenster OK"},
      {&edRefTime, "Wartezeit nach Einschalten bis Referenzwert eingelernt wird"},
      {&edRefKorrTime, "Abtastrate für Ref Nachführung"},
      {&edRefKorrWindow, "Maximale Differenz für Ref Nachführung"},
      {&edRefStartMin, "Mindeststartwert beim Einschalten"},
      {&edDAC_Min, "DAC Min Referenz"},
      {&edDAC_Max, "DAC Max Referenz"},
      {&edDACMinDiff, "DAC Mindestdifferenz Min<-> Max"},
      {&edZielwert, "Ziel, Abgleichwert"},
      {&edStartwert, "Start, Abgleichwert"},
      {&bbAbgleich1, "Fenster 1 mit aktuellem Messwert einzeln kalibrieren"},
      {&bbAbgleich2, "Fenster 2 mit aktuellem Messwert einzeln kalibrieren"},
      {&bbAbgleich3, "Fenster 3 mit aktuellem Messwert einzeln kalibrieren"},
      {&bbDAC_Min, "Minimalwert für DAC kalibrieren"},
      {&bbDAC_Max, "Maximalwert für DAC kalibrieren"},
      {&bbAbgleichRef,
       "Aktuellen Messwert als Referenzwert übernehmen und alle Fensterwerte neu berechnen"},
      {&edPfadID, "Pfad der ID-Datei..."},
      {&edID, "ID"},
      {&bbSendID, "ID und evtl. Parameter ins Gerät übertragen"},
      {&bID_typ, "ID in der json Datei suchen..."},
      {&lblVersion, "Gerät Softwareversion"},
      {&lblWVer, "Benötigte Version des Setup Managers"},
      {&lblHWID, "Gerät Hardwareversion"},
      {&bbReadVersion, "Versionszuordnung auslesen..."},
      {&edComment, "Beschreibung zur Einstellung"},
      {&bbLoad, "Alle Einstellungen aus Datei laden..."},
      {&bbSave, "Alle Einstellungen in Datei speichern..."},
      {&bbRead, "Alle Daten aus dem Gerät auslesen..."},
      {&sbAbfrage, "Gerät dauernd auslesen..."},
      {&bGrafik, "Messwert, Referenz und Fenster über der Zeit zeigen..."},
      {&bbSend, "Alle Einstellungen in das Gerät übertragen"},
      {&bbUpdate, "Prgramm flashen..."},
      {&bbSearchCom, "Suche Ports..."},
      {&bbConnect, "Verbindung zum Gerät aktivieren"},
      {&bbDisconnect, "Verbindung zum Gerät trennen"},
  };
  for (const HintRow& row : hints) row.control->setHint(row.hint);

  // Read-only edits: the ones the up-down handlers write, and the hystereses.
  for (Edit* e : {&edMinTime, &edOn, &edWTmin, &edRefTime, &edRefKorrTime, &edRefKorrWindow,
                  &edRefStartMin, &edStartwert}) {
    // Stops UserTyped only; setText still writes the edit.
    e->readOnly = true;
    e->setColour(Colour::Menu);
  }
  // The hystereses keep their default colour, unlike the edits above.
  for (Edit* e : {&edW1Hyst, &edW2Hyst, &edW3Hyst}) e->readOnly = true;

  Memo1.fontName = "Courier New";
  Memo1.fontPixels = 17;
  Memo1.setColour(Colour::Window);

  lblUpdate.fontBold = true;
  lblUpdate.fontColour = Colour::Red;

  // What the form hides and disables before anything runs.
  for (Control* c : std::initializer_list<Control*>{&lblError, &gbID, &lblTypID, &lblUpdate, &pbAktiv, &bInfo})
    c->setVisible(false);
  // Disabling a group makes the controls in it unusable through effectivelyEnabled, as with
  // bbDAC_Min. bbAbgleich1 to bbAbgleich3 and bbAbgleichRef also carry a flag of their own, so
  // enabling gbSetupWindows alone does not release them. bbAbgleich is listed because its group
  // stays enabled. Of the connection pair only bbDisconnect is disabled, so the window starts
  // ready to connect.
  for (Control* c : std::initializer_list<Control*>{
           &gbSetupWindows, &gbDAC, &bbAbgleich1, &bbAbgleich2, &bbAbgleich3, &bbAbgleichRef,
           &bbAbgleich, &bbSendID, &bID_typ, &bbReadVersion, &pbAktiv, &bbRead, &sbAbfrage,
           &bbSend, &bInfo, &bbDisconnect})
    c->setEnabled(false);
}

}  // namespace tq58
