#pragma once
// The device's bootloader, as a parser of the byte stream it hears (every byte is echoed by
// the device before this sees it). It waits for the handshake byte, ignoring anything else;
// then it takes 67-byte block frames and the 2-byte end frame 0xFF 0xFF. A block is good when
// it carries the expected block number (the one after the last stored block, so a block
// answered as faulty is expected again), lies inside the application area and its checksum
// adds up. The area is erased (0xFF) at the handshake, as the bootloader does before
// programming. A pause of more than 50 ms inside a frame drops the bytes before it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "adapters/sim/SimCollector.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

// The bootloader's side of the wire: the handshake it waits for, its acknowledgement, and its
// block frames [block lo, block hi, 64 data bytes, checksum of the 66 bytes before].
inline constexpr std::uint8_t SimBootHandshake = 0xC9;
inline constexpr std::uint8_t SimBootAck = 0x06;
inline constexpr int SimBootBlockSize = 64;
inline constexpr int SimBootFrameSize = 67;

inline constexpr int SimApplicationSize = 14848;
inline constexpr int SimApplicationBlocks = SimApplicationSize / SimBootBlockSize;
// Where a simulated firmware keeps its version (this simulator's own convention): four bytes
// at this address of the application area, 'T' 'Q', the version number (14 for 1.4) and its
// complement (0xFF minus the number). After an update whose image holds such a record the
// device reports that version; an image without one leaves the version it had.
inline constexpr int SimVersionRecordAddress = 0x0100;
inline constexpr std::uint8_t SimBlockWritten = 0x00;
inline constexpr std::uint8_t SimBlockFaulty = 0xFF;

struct SimBootEvent {
  enum class Kind { None, Handshake, Block, End };
  Kind kind = Kind::None;
  int block = 0;      // the frame's block number
  bool good = false;  // Block: the bootloader's own verdict
};

// The version record of a firmware image (see SimVersionRecordAddress); nothing without one.
std::optional<std::uint8_t> SimImageVersion(const std::vector<std::uint8_t>& image);

class SimBootloader {
 public:
  explicit SimBootloader(std::vector<std::uint8_t>& image) : image_(image) {}

  // Entered from the application: waits for the handshake.
  void Begin();
  SimBootEvent Receive(std::uint8_t byte, LineTime at);
  // Programs the block of the last Block event (only a good one) and expects the next.
  void StoreLastBlock();
  int ExpectedBlock() const { return expected_; }

 private:
  SimBootEvent Judge(const std::vector<std::uint8_t>& frame) const;

  std::vector<std::uint8_t>& image_;
  bool connected_ = false;
  int expected_ = 0;
  SimCollector collector_;
  std::array<std::uint8_t, SimBootFrameSize> last_{};
  bool lastGood_ = false;
};

}  // namespace tq58
