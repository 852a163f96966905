#pragma once
// The firmware update on the wire: the device switched into its update mode, then the
// application area programmed through its bootloader: the handshake, one 67-byte frame per
// 64-byte block with a one-byte answer, a block the bootloader found faulty sent again, and the
// end frame. What a window shows meanwhile comes from the events: the update's Begin/End, the
// switch (OnUpdateMode), a progress event before every block frame (OnProgress) and the run's
// end (OnProgrammed).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "../../device/BootloaderProtocol.h"
#include "tq58/Device.h"
#include "tq58/HexReader.h"
#include "tq58/Result.h"

namespace tq58 {

// Answers to a block frame.
inline constexpr std::uint8_t BlockWritten = 0x00;
inline constexpr std::uint8_t BlockFaulty = 0xFF;
// The end frame; no answer follows its echo.
inline constexpr std::array<std::uint8_t, 2> BootloaderEndFrame{0xFF, 0xFF};

// How often one block is sent again after the device answered it as faulty. The bootloader
// answers 0xFF to a frame damaged on the line or out of its order; a repeat mends that at once.
// A device still refusing the same block after ten repeats (about six seconds of line time at
// 2400 baud) will not take it, and without a limit a bootloader that answers every frame with
// 0xFF would keep the tool in the loop for ever: the next faulty answer then ends the run as a
// fault.
inline constexpr int BlockRepeatLimit = 10;

using BlockFrame = std::array<std::uint8_t, BootloaderFrameSize>;

// [block low, block high, the 64 bytes of the block from the region's buffer, plain sum of the
// 66 bytes before it]. The block lies wholly inside the buffer.
BlockFrame MakeBlockFrame(const MemoryRegion& region, int block);
// The blocks that cover every address from 0 to `highest`; 0 when nothing was written.
int BlockCount(const MemoryRegion& region);

// "%02x" bytes with a blank between them.
std::string HexByteText(const std::uint8_t* bytes, int count);

// How a programming run through the bootloader ended.
enum class ProgrammingEnd {
  Done,              // every block taken at its first sending, the end frame sent
  Repeated,          // every block taken and the end frame sent, but some block only after a
                     // repeat: the run counts as failed ("Programmierung fehlgeschlagen!")
  HandshakeSilent,   // nothing at all came back to the handshake
  HandshakeWrong,    // something came back, but not the echo and the acknowledgement
  BlockSilent,       // no answer to a block frame (the adapter failing included)
  BlockWrongAnswer,  // an answer to a block frame that the bootloader does not give
  BlockRefused,      // a block still answered as faulty after BlockRepeatLimit repeats
};
const char* ProgrammingEndName(ProgrammingEnd end);

// What a programming run did, however it ended.
struct BootloaderRun {
  ProgrammingEnd end = ProgrammingEnd::Done;
  int blocks = 0;   // the blocks of the image, all of them to be sent
  int written = 0;  // the blocks the bootloader took
  int repeats = 0;  // block frames sent again after a faulty answer, over the whole run
  // The block whose answer ended the run (the block faults); -1 otherwise.
  int failedBlock = -1;
  // The byte the bootloader answered that frame with, when one came (BlockWrongAnswer,
  // BlockRefused).
  std::optional<std::uint8_t> answer;
  // Ok only for Done; otherwise the verdict or the fault as the log shows it.
  Result<Done> verdict = Done{};
  // The run went to its end: the verdict stands in a log cleared for it.
  bool ranToItsEnd() const {
    return end == ProgrammingEnd::Done || end == ProgrammingEnd::Repeated;
  }
};

// The update's confirmation: "ACHTUNG: Das Update wird auf eigene Gefahr durchgeführt ...", put
// to the client's policy (a window asks only while its warnings are on). True for Yes.
bool ConfirmFirmwareUpdate(Device& device);
// That question, for a client that asks it ahead of the update (the station).
Question FirmwareUpdateQuestion();

// Programs the region through the link's adapter, which is neither opened nor closed here: a
// read that fails forgets it, as every exchange does, and the run then ends without an answer.
// The region starts at address 0 and its size is a multiple of 64. Progress(Update, block,
// blocks) goes out before every block frame, repeats included, and Progress(Update, blocks,
// blocks) once every block is taken; OnProgrammed as the run ends.
BootloaderRun ProgramBlocks(Device& device, const MemoryRegion& region);
// ProgramBlocks through an adapter opened anew for it (a failed open shows as a handshake
// without an answer), closed again afterwards.
BootloaderRun RunBootloader(Device& device, const MemoryRegion& region);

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
// fault text goes to `errors` when given, and the line of the file it stopped at (1 for the
// first, counted by line feeds as an editor counts them) to `faultLine`.
ImageRead ReadApplicationImage(const std::string& fileName, MemoryRegion& region,
                               std::vector<std::string>* errors = nullptr,
                               int* faultLine = nullptr);

// Why a file is no firmware the update takes. Found before any device is touched: once in its
// update mode the device waits for the bootloader and does not come back by itself.
struct FirmwareFileFault {
  enum class Kind { WrongName, CannotOpen, NotIntelHex, NoMemory };
  Kind kind = Kind::CannotOpen;
  std::string readerError;  // NotIntelHex: the HEX reader's own (English) text
  int line = 0;             // NotIntelHex: the line the reader stopped at; 0 otherwise
};
// The name rule (IsFirmwareFileName), then the file read into a fresh application region as
// the update reads it. Every client given a firmware file checks it so.
std::optional<FirmwareFileFault> ReadFirmwareFile(const std::string& fileName,
                                                  MemoryRegion& region);
// The fault's reason as a message with its arguments, for a client that says it outside the
// update's log (without the file's name and line, which the client puts in front).
LogLine FirmwareFileFaultReason(const FirmwareFileFault& fault);

// The whole update, once the image is read.
struct FirmwareUpdate {
  // The bootloader's run, when the device was switched into its update mode.
  std::optional<BootloaderRun> programming;
  // Ok only when the run ended Done: the switch's failure, the backup's, or the run's verdict.
  Result<Done> verdict = Done{};
};

// The device switched into its update mode (its setup kept first, see Device::BackUpSetup),
// the region programmed through the bootloader, and the adapter opened again for normal work
// (no OnAdapterOpened: the port box keeps its colour). Any answer to the update-mode command,
// and none within its time-out, counts as the device having switched; only an adapter that
// cannot be opened or fails the exchange stops it there. Asks nothing: the client confirms
// first (ConfirmFirmwareUpdate), before it chooses the file.
FirmwareUpdate UpdateFirmware(Device& device, const MemoryRegion& region);

// The update from a firmware file: its name logged, checked (IsFirmwareFileName) and the file
// read into the application area before the device is touched: once in its update mode the
// device waits for the bootloader's handshake and does not come back by itself, so a file that
// cannot be programmed must be found out while the device can still be left as it is. A file
// that will not do fails BadFile with its log line, and nothing goes out; otherwise
// UpdateFirmware.
FirmwareUpdate UpdateFirmwareFromFile(Device& device, const std::string& fileName);
// The same with the file read and checked already (ReadFirmwareFile), by a client that checks
// its inputs before it connects: the name logged, then UpdateFirmware.
FirmwareUpdate UpdateFirmwareFromImage(Device& device, const std::string& fileName,
                                       const MemoryRegion& region);

}  // namespace tq58
