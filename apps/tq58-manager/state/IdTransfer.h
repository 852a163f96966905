#pragma once
// The group ID of the main window: a device ID listed in the ID catalogue is written into
// the device's cells 200 (high byte) and 201 (low byte), each read back; the catalogue's
// type text, legend and date for it go into lblTypID. The two cells are written by the
// library (tq58/Identity.h); the catalogue and the window's checks are this layer's.

#include <cstdint>
#include <string>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "idcatalogue/Catalogue.h"

namespace tq58 {

// Shown untranslated, in lblTypID and in the log.
inline constexpr const char* IdNotFoundText = "Die ID wurde NICHT gefunden!!!";

// "type, legend, date": lblTypID's text for an entry that was found.
std::string CatalogueResultText(const CatalogueEntry& entry);
// The error box for a text that is no integer, in the window's language.
std::string InvalidIntegerText(const App& app, const std::string& text);

// The ID of edID into the device, as listed in the catalogue of edPfadID. Always asks
// first, whatever WarningsEnabled says, and checks nothing before the answer. Ok when both
// cells read back the ID; Refused at No; a failure otherwise (an ID that is no integer or is
// out of range and an empty path are boxes, the rest log lines).
Outcome TransferDeviceId(App& app, bool confirmed = false);
// The ID transfer's question; asked by TransferDeviceId unless its caller asked it already.
bool ConfirmIdTransfer(App& app);
void bbSendIDClick(App& app);
// Looks up DeviceId, the ID the device reported last, without addressing the device.
void bID_typClick(App& app);
// The catalogue file chosen in dlgOpenID.
void edPfadIDDblClick(App& app);

}  // namespace tq58
