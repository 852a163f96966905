#pragma once
// Nothing written without a way back: before an operation overwrites the device, the setup
// that the last read-out brought from it is kept through the session's backup
// (Device::BackUpSetup), and the transfer's question shows what it would change.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/App.h"
#include "tq58/Outcome.h"

namespace tq58 {

// What a transfer would send: the image with the editor's values in it (set_var); the image
// itself stays as it is.
SetupCells EditorSetup(App& app);
// One line for each setup field whose value differs, "W1Min: 40% -> 45%" in the fields'
// units, then one for each differing cell that no field shows; none when the two are equal.
std::vector<std::string> SetupDifference(const App& app, std::span<const std::uint8_t, 32> device,
                                         std::span<const std::uint8_t, 32> planned);
// The transfer's detail: its difference with the last read-out of the device, one line a
// change, "keine Änderung" when nothing differs, or a line saying that the device has not
// been read out.
std::string TransferDifference(App& app);

}  // namespace tq58
