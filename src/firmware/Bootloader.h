#pragma once
// Programming the application area through the device's bootloader, once the device is in its
// update mode: the handshake, one 67-byte frame per 64-byte block with a one-byte answer, the
// end frame, and what the main window shows meanwhile (progress bar, blinking label, log).

#include <array>
#include <cstdint>
#include <string>

#include "app/App.h"
#include "app/Outcome.h"
#include "firmware/HexReader.h"
#include "firmware/BootloaderProtocol.h"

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

// ProgramBlocks' results.
inline constexpr int ProgrammingRanToItsEnd = 0;  // the verdict is in the log
inline constexpr int ProgrammingFault = 5;

using BlockFrame = std::array<std::uint8_t, BootloaderFrameSize>;

// [block low, block high, the 64 bytes of the block from the region's buffer, plain sum of the
// 66 bytes before it]. The block lies wholly inside the buffer.
BlockFrame MakeBlockFrame(const MemoryRegion& region, int block);
// The blocks that cover every address from 0 to `highest`; 0 when nothing was written.
int BlockCount(const MemoryRegion& region);

// "%02x" bytes with a blank between them.
std::string HexByteText(const std::uint8_t* bytes, int count);

// The bootloader's own trace, written whether or not TraceEnabled is set: the label as one
// line, and while TraceEnabled is set the bytes after it as a second line.
void TraceBytes(App& app, const std::string& label, const std::uint8_t* bytes, int count);
// TraceBytes, then the bytes through the link; the result of Link::SendBytes.
int TracedSend(App& app, const std::string& label, const std::uint8_t* bytes, int count);
// Two reads of one byte; 0 when both came and are `first` and `second`, else -1.
int ExpectTwoBytes(App& app, const std::string& label, std::uint8_t first, std::uint8_t second);
// One read of one byte; 0 when it came and equals what `value` held on entry, else -1. A byte
// that came is handed back in `value` whatever it is.
int ExpectByte(App& app, const std::string& label, std::uint8_t& value);

struct Programming {
  // ProgrammingRanToItsEnd or ProgrammingFault.
  int result = ProgrammingRanToItsEnd;
  // Ok only with the verdict "Programmierung erfolgreich!"; otherwise failed with the verdict
  // or the fault's line.
  Outcome outcome = Outcome::Ok();
};

// Programs the region through the link's adapter, which is neither opened nor closed here: a
// read that fails forgets it, as every exchange does, and the run then ends without an answer.
// The region starts at address 0 and its size is a multiple of 64.
Programming ProgramBlocks(App& app, const MemoryRegion& region);

}  // namespace tq58
