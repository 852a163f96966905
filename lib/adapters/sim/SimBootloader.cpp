/*
 * Turns the bytes heard during an update into handshake, block and end events. Receive only judges
 * a full block frame and keeps a copy; the image changes when the caller then calls
 * StoreLastBlock, which also moves the expected number on. Begin drops any partial frame and
 * restarts the count at block 0.
 */
#include "adapters/sim/SimBootloader.h"

#include <algorithm>
#include <numeric>

namespace tq58 {

void SimBootloader::Begin() {
  connected_ = false;
  expected_ = 0;
  lastGood_ = false;
  collector_.Clear();
}

SimBootEvent SimBootloader::Receive(std::uint8_t byte, LineTime at) {
  if (!connected_) {
    if (byte != SimBootHandshake) return {};
    connected_ = true;
    image_.assign(SimApplicationSize, 0xFF);
    return {SimBootEvent::Kind::Handshake};
  }
  const auto& bytes = collector_.Push(byte, at);
  // No valid block frame is cut short here: its number would be 65535, far above the last block,
  // 231.
  if (bytes.size() == 2 && bytes[0] == 0xFF && bytes[1] == 0xFF) {
    collector_.Clear();
    connected_ = false;
    return {SimBootEvent::Kind::End};
  }
  if (bytes.size() < static_cast<std::size_t>(SimBootFrameSize)) return {};
  const SimBootEvent event = Judge(bytes);
  std::copy(bytes.begin(), bytes.end(), last_.begin());
  lastGood_ = event.good;
  collector_.Clear();
  return event;
}

SimBootEvent SimBootloader::Judge(const std::vector<std::uint8_t>& frame) const {
  const int block = frame[0] | frame[1] << 8;
  const auto payloadEnd = frame.begin() + (SimBootFrameSize - 1);
  const int sum = std::accumulate(frame.begin(), payloadEnd, 0);
  const bool good = block == expected_ && block < SimApplicationBlocks &&
                    static_cast<std::uint8_t>(sum & 0xFF) == frame.back();
  return {SimBootEvent::Kind::Block, block, good};
}

void SimBootloader::StoreLastBlock() {
  // The flag is cleared after storing, so a second call for the same frame changes nothing.
  if (!lastGood_) return;
  const auto offset = static_cast<std::ptrdiff_t>(expected_) * SimBootBlockSize;
  std::copy(last_.begin() + 2, last_.begin() + 2 + SimBootBlockSize, image_.begin() + offset);
  ++expected_;
  lastGood_ = false;
}

}  // namespace tq58
