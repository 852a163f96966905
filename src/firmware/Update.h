#pragma once
// The firmware update behind the Update button: the confirmation, the firmware file, its name
// check, then the device library's update (library/Firmware.h: the switch into the update mode,
// the application area programmed through the bootloader), and the window restored on every way
// out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Outcome.h"
#include "firmware/Bootloader.h"
#include "library/Firmware.h"
#include "library/HexReader.h"

namespace tq58 {

// The application area, addresses 0 .. 14847: the only range read from a firmware file and
// programmed (232 blocks).
inline constexpr std::uint32_t ApplicationAreaSize = 14848;
// The fill of the application area's bytes that the file does not define.
inline constexpr std::uint8_t ApplicationAreaFill = 0xFF;
// What the name of a firmware file for this device contains.
inline constexpr const char* FirmwareModelWord = "TQ58";

// The file-name part of the path contains "TQ58" in any letter case, and the extension is
// ".hex" in any letter case.
bool IsFirmwareFileName(const std::string& path);

enum class ImageRead { Ok, CannotOpen, NotIntelHex, NoMemory };
// The file read into a fresh application region, exactly as the update reads it. The reader's
// fault text goes to `errors` when given.
ImageRead ReadApplicationImage(const std::string& fileName, MemoryRegion& region,
                               std::vector<std::string>* errors = nullptr);

// The start of the Update button: the log's colour, and the confirmation while warnings are on.
// False when the user does not confirm.
bool ConfirmUpdate(App& app);
// The update from the chosen file on: the name check, the file read, the switch into the update
// mode, the programming, the adapter reopened, the window restored. Ok only when the bootloader
// reports "Programmierung erfolgreich!".
// With `result`, the update's typed result when the file was good enough to try it.
Outcome UpdateFirmware(App& app, const std::string& fileName,
                       std::optional<FirmwareUpdate>* result = nullptr);
// Programs the region through an adapter opened for this run and closes it again.
Programming RunUpdate(App& app, const MemoryRegion& region);
void bbUpdateClick(App& app);

}  // namespace tq58
