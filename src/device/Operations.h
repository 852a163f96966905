#pragma once
// The device operations behind the main window's buttons and timer. Each has a core that
// takes its options as parameters and returns its outcome, and the handler with the window's
// name around it, which does only what the window does around the core (the one-shot flags,
// the buttons). The command line calls the cores. The window enters every handler through
// the one-operation guard (WireMainForm).

#include <cstdint>
#include <string>

#include "app/App.h"
#include "app/Outcome.h"

namespace tq58 {

// --- Version group
void ShowVersion(App& app, std::uint8_t firmwareVersion, std::uint16_t deviceId,
                 std::uint8_t requiredVersion);
// Ok when the device answered with a good checksum, whether or not it fits this program.
Outcome QueryVersion(App& app);
void bbReadVersionClick(App& app);

// --- Read-out
struct ReadOutOptions {
  bool quiet = false;       // no line announcing the read-out, the comment field kept
  bool verifyOnly = false;  // the setup block stays in ReplyBuffer for a comparison
};
Outcome ReadOut(App& app, ReadOutOptions options);
// The window's read-out: QuietReadOut and VerifyOnlyReadOut apply once.
void bbReadClick(App& app);
// Continuous read-out: the speed button and the timer's tick.
void sbAbfrageClick(App& app);
void Timer1Timer(App& app);
// "AV DAC: %d (%2.2fV)".
std::string DacText(std::uint16_t dac);

// --- Connection
struct ConnectOptions {
  // After the connect frame: the version query, the device controls and a quiet read-out.
  bool readAll = true;
};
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
