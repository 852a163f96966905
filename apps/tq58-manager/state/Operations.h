#pragma once
// The device operations behind the main window's buttons and timer, as the window runs them:
// each core runs the device library's operation (app.device), which the window mirrors
// through its WindowClient, and does what only the window does around it; the handler with
// the window's name applies the one-shot flags. The window enters every handler through
// the one-operation guard (WireMainForm).

#include <cstdint>
#include <string>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "state/WindowClient.h"

namespace tq58 {

// --- Version group: the device's version query (QueryVersion, tq58/Connection.h).
void bbReadVersionClick(App& app);

// --- Read-out (ReadOut, tq58/ReadOut.h; ReadOutOptions: tq58/Types.h)
// The window's read-out: QuietReadOut and VerifyOnlyReadOut apply once.
void bbReadClick(App& app);
// Continuous read-out: the speed button and the timer's tick.
void sbAbfrageClick(App& app);
void Timer1Timer(App& app);

// --- Connection (ConnectOptions: tq58/Types.h)
// Failed when the device does not answer the connect frame as it should, or when the
// read-out that follows fails; a version that does not fit is reported, not a failure.
Outcome ConnectDevice(App& app, ConnectOptions options = {});
Outcome DisconnectDevice(App& app);
void bbConnectClick(App& app);
void bbDisconnectClick(App& app);
// The device controls a lost connection takes away (also the port search without adapters).
void DisableDeviceControls(App& app);

// --- Settings transfer with read-back
// Ok when the device holds the editor's setup, verified; Refused when the user said No.
Outcome TransferSettings(App& app);
void bbSendClick(App& app);

}  // namespace tq58
