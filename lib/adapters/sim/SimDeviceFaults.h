#pragma once
// Faults a test can give the device. Each is off until set; counted ones wear off after the
// given number of occurrences (SimAlways: never).
//
// "Replies" are what the device sends after the echo of a frame in its configuration mode
// (connect, version, read-out, cell read, calibration and update-mode answers); echoes and
// the bootloader's answers are not replies in this sense.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace tq58 {

inline constexpr int SimAlways = -1;
inline constexpr int SimLastByte = -1;
// CutReplies: each reply keeps the first half of its bytes (rounded down).
inline constexpr int SimKeepHalf = -2;

class SimDeviceFaults {
 public:
  // Nothing the device sends reaches the host (a broken transmit wire): it still hears and
  // acts on every frame.
  bool silent = false;

  // The next `count` replies stop after `keepBytes` bytes (SimKeepHalf: after half of
  // theirs); a reply no longer than that stays whole but still counts.
  void CutReplies(int count, int keepBytes);
  // The next `count` replies carry byte `byteIndex` (SimLastByte: the last, the checksum or
  // the second byte of a cell read) with its lowest bit flipped.
  void CorruptReplies(int count, int byteIndex = SimLastByte);
  // The next `count` read-out replies carry a bad checksum (its lowest bit flipped); the
  // other replies and the bootloader stay as they are: a firmware whose read-out is broken.
  void CorruptReadOuts(int count) { readOut_ = {count, 0}; }
  // The next `count` calibration functions are not run and acknowledged with `ack`.
  void WrongCalibrationAck(std::uint8_t ack, int count = SimAlways);
  // The cell ignores every write from now on (it keeps whatever it holds).
  void StickCell(int address) { stuck_[address] = SimAlways; }
  // The cell ignores its next `count` writes.
  void DropCellWrites(int address, int count);
  void ReleaseCell(int address) { stuck_.erase(address); }
  // The next block frames are answered with these bytes, in order, whatever the bootloader
  // found; a block is stored only when its answer is 0x00 and it was good. With `repeatLast`
  // the last answer stays for every block after it.
  void ScriptBlockAnswers(std::vector<std::uint8_t> answers, bool repeatLast = false);

  // --- applied by the device
  void ShapeReply(std::vector<std::uint8_t>& reply);
  std::optional<std::uint8_t> TakeCalibrationAck();
  bool TakeReadOutCorruption() { return readOut_.Take(); }
  bool RefusesWrite(int address);
  std::optional<std::uint8_t> TakeBlockAnswer();

 private:
  struct Counted {
    int count = 0;
    int value = 0;
    bool Take();
  };
  Counted cut_, corrupt_, ack_, readOut_;
  std::map<int, int> stuck_;
  std::deque<std::uint8_t> blockAnswers_;
  bool repeatLastAnswer_ = false;
};

}  // namespace tq58
