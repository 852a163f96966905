#pragma once
// The device operations behind the main window's buttons and timer.

#include <cstdint>

#include "app/App.h"

namespace tq58 {

// Version group.
void ShowVersion(App& app, std::uint8_t firmwareVersion, std::uint16_t deviceId,
                 std::uint8_t requiredVersion);
void QueryVersion(App& app);  // bbReadVersionClick

// Read-out: the entry for every caller; QuietReadOut and VerifyOnlyReadOut apply once.
void bbReadClick(App& app);
void sbAbfrageClick(App& app);
void Timer1Timer(App& app);
// "AV DAC: %d (%2.2fV)".
std::string DacText(std::uint16_t dac);

// Connection.
void ConnectDevice(App& app);
void DisconnectDevice(App& app);
// The device controls a lost connection takes away (also the port search without adapters).
void DisableDeviceControls(App& app);

// Settings transfer with read-back.
void bbSendClick(App& app);

}  // namespace tq58
