#pragma once
// The device's configuration-mode protocol as data: every command with its frame, the reply
// that follows its echo, how that reply is checked, the pauses around it and how often an
// operation tries it; the two restarts over the adapter's CBUS lines as rows of line levels
// and holds. The link runs one exchange for any row (Link::Exchange); the operations above
// decide what a reply means.

#include <array>
#include <cstdint>
#include <span>

#include "tq58/Clock.h"
#include "Frames.h"

namespace tq58 {

inline constexpr int ReadOutReplySize = 56;
inline constexpr int ReadOutChecksumIndex = 55;

enum class ReplyCheck {
  None,           // any reply, even none: the operation judges what came
  SumOfTheRest,   // the last byte is the sum, modulo 256, of those before it
  EchoesTheCode,  // one byte, the function code of the frame
  TwoAlike,       // two bytes that agree: the cell's value, twice
};

struct DeviceCommand {
  const char* name;
  std::uint8_t command;    // frame byte 1: CmdFunction, CmdCellRead, or the cell to write
  std::uint8_t parameter;  // frame byte 0: the function code; a cell read's address and a
                           // cell write's value are given with each exchange
  int replySize;           // the bytes after the echo
  ReplyCheck check;
  Millis replyPause;       // between the echo and reading the reply: the device's own time
  Millis settle;           // after a good reply, before anything else goes to the device
  int attempts;            // how often the operation sends it before it gives up
  CommandFrame Frame(std::uint8_t value) const { return MakeFrame(value, command); }
  CommandFrame Frame() const { return Frame(parameter); }
};

namespace protocol {
// Between the purge after the restart and the connect frame.
inline constexpr Millis ConnectPause = 50;
inline constexpr DeviceCommand Connect{"connect", CmdFunction, FnConnect, 5,
                                       ReplyCheck::SumOfTheRest, 0, 250, 1};
inline constexpr DeviceCommand Version{"version", CmdFunction, FnVersion, 5,
                                       ReplyCheck::SumOfTheRest, 0, 0, 1};
inline constexpr DeviceCommand ReadOut{"read-out", CmdFunction, FnReadOut, ReadOutReplySize,
                                       ReplyCheck::SumOfTheRest, 0, 0, 3};
inline constexpr DeviceCommand CellRead{"cell read", CmdCellRead, 0, 2, ReplyCheck::TwoAlike,
                                        250, 0, 1};
// A cell write is answered by its echo only; the frame's command byte is the cell's address.
// One that is read back waits for the device to store it first.
inline constexpr Millis CellStoreTime = 333;
// After a whole setup block, before it is read back.
inline constexpr Millis SetupStoreTime = 450;
// The update-mode switch: the device may answer one byte or none before it restarts into
// its bootloader; only a failed read counts against it.
inline constexpr DeviceCommand UpdateMode{"update mode", CmdFunction, FnUpdateMode, 1,
                                          ReplyCheck::None, 0, 0, 1};
// The calibration functions acknowledge with their own code, then the device measures.
constexpr DeviceCommand Calibration(const char* name, std::uint8_t code) {
  return {name, CmdFunction, code, 1, ReplyCheck::EchoesTheCode, 0, 100, 1};
}
inline constexpr DeviceCommand CalibrateW1 = Calibration("W1", 0xC1);
inline constexpr DeviceCommand CalibrateW2 = Calibration("W2", 0xC2);
inline constexpr DeviceCommand CalibrateW3 = Calibration("W3", 0xC3);
inline constexpr DeviceCommand CalibrateDacMin = Calibration("DAC_MIN", 0xC4);
inline constexpr DeviceCommand CalibrateDacMax = Calibration("DAC_MAX", 0xC5);
inline constexpr DeviceCommand CalibrateRef = Calibration("REF", 0xC6);
}  // namespace protocol

// One step of a restart: a CBUS line driven to a level, then held for a while.
struct LineStep {
  int line;   // CBUS0..3
  bool high;
  Millis hold;
  // The adapter's bit-bang byte: bit 4+line selects the line, bit line is its level.
  std::uint8_t Change() const {
    return static_cast<std::uint8_t>((0x10 << line) | (high ? (1 << line) : 0));
  }
};

namespace protocol {
// CBUS2 restarts the device; CBUS3 high while it comes up selects the configuration mode.
inline constexpr int ResetLine = 2, ModeLine = 3;
// Both restarts begin alike: the device held in reset for 500 ms with the mode line low.
inline constexpr LineStep HoldInReset[] = {{ModeLine, false, 0}, {ResetLine, false, 500}};
// Out of reset with the mode line high, which is let go once the device is up.
inline constexpr LineStep IntoConfiguration[] = {
    {ModeLine, true, 0}, {ResetLine, true, 250}, {ModeLine, false, 0}};
// Out of reset with the mode line low: the device starts in its operating mode.
inline constexpr LineStep IntoOperation[] = {{ResetLine, true, 0}};
}  // namespace protocol

// The read-out reply's layout: the 32-byte setup block, then the live values. Multi-byte values
// are unsigned and big-endian.
namespace readout {
inline constexpr int SetupBlock = 0;  // 32 bytes
inline constexpr int ADC = 32;
inline constexpr int ADC_RefStart = 34;
inline constexpr int DAC = 36;
inline constexpr int Gaps = 38;  // six words: W1Min, W1Max, W2Min, W2Max, W3Min, W3Max
inline constexpr int StateBits = 50;
inline constexpr int FwVersion = 51;
inline constexpr int DeviceId = 52;
inline constexpr int MgrVersion = 54;
inline constexpr int Checksum = ReadOutChecksumIndex;
}  // namespace readout

// StateBits of the read-out reply.
inline constexpr std::uint8_t StateOutput = 0x01;
inline constexpr std::uint8_t StateSensorError = 0x08;
inline constexpr std::uint8_t StateWindow1 = 0x20;
inline constexpr std::uint8_t StateWindow2 = 0x40;
inline constexpr std::uint8_t StateWindow3 = 0x80;

struct ReadOutReply {
  std::uint16_t ADC = 0;
  std::uint16_t ADC_RefStart = 0;
  std::uint16_t DAC = 0;
  std::uint16_t Gaps[6] = {};  // W1Min, W1Max, W2Min, W2Max, W3Min, W3Max
  std::uint8_t StateBits = 0;
  std::uint8_t FwVersion = 0;
  std::uint16_t DeviceId = 0;
  std::uint8_t MgrVersion = 0;
  std::uint8_t Checksum = 0;
};

// Sum of n bytes, modulo 256.
std::uint8_t ByteSum(const std::uint8_t* bytes, int n);
// Decodes the 56 bytes of a read-out reply (the setup block is left in place).
ReadOutReply DecodeReadOutReply(const std::uint8_t* bytes);
// Byte 55 equals the sum of bytes 0 to 54.
bool ReadOutChecksumOk(const std::uint8_t* bytes);
// 0 when no window bit is set; window 1 wins over 2, 2 over 3.
int WindowOf(std::uint8_t stateBits);

}  // namespace tq58
