/*
 * Keeps the faults set for a device and decides, event by event, whether one applies now. Setters
 * replace the earlier setting of their kind or cell. The Take methods, RefusesWrite and ShapeReply
 * use counted settings up as they answer, so calling one twice for the same event spends two
 * occurrences.
 */
#include "adapters/sim/SimDeviceFaults.h"

#include <utility>

namespace tq58 {

bool SimDeviceFaults::Counted::Take() {
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}

void SimDeviceFaults::CutReplies(int count, int keepBytes) {
  cut_ = {count, keepBytes};
}

void SimDeviceFaults::CorruptReplies(int count, int byteIndex) {
  corrupt_ = {count, byteIndex};
}

void SimDeviceFaults::WrongCalibrationAck(std::uint8_t ack, int count) {
  ack_ = {count, ack};
}

void SimDeviceFaults::DropCellWrites(int address, int count) {
  // A count of 0 or less releases the cell, SimAlways included; StickCell is the way to block it
  // for good.
  if (count > 0) {
    stuck_[address] = count;
  } else {
    stuck_.erase(address);
  }
}

void SimDeviceFaults::ScriptBlockAnswers(std::vector<std::uint8_t> answers, bool repeatLast) {
  blockAnswers_.assign(answers.begin(), answers.end());
  repeatLastAnswer_ = repeatLast;
}

void SimDeviceFaults::ShapeReply(std::vector<std::uint8_t>& reply) {
  if (reply.empty()) return;
  // Corruption comes before the cut, so the index refers to the whole reply and the cut may remove
  // the flipped byte.
  if (corrupt_.Take()) {
    const auto last = reply.size() - 1;
    const auto index = corrupt_.value < 0 ? last : static_cast<std::size_t>(corrupt_.value);
    reply[index < last ? index : last] ^= 0x01;
  }
  if (cut_.Take() && (cut_.value >= 0 || cut_.value == SimKeepHalf)) {
    const std::size_t keep =
        cut_.value == SimKeepHalf ? reply.size() / 2 : static_cast<std::size_t>(cut_.value);
    if (keep < reply.size()) reply.resize(keep);
  }
}

std::optional<std::uint8_t> SimDeviceFaults::TakeCalibrationAck() {
  if (!ack_.Take()) return std::nullopt;
  return static_cast<std::uint8_t>(ack_.value);
}

bool SimDeviceFaults::RefusesWrite(int address) {
  const auto it = stuck_.find(address);
  if (it == stuck_.end()) return false;
  if (it->second == SimAlways) return true;
  // With a count of 2, two writes are refused; the second erases the entry and the third is
  // accepted.
  if (--it->second == 0) stuck_.erase(it);
  return true;
}

std::optional<std::uint8_t> SimDeviceFaults::TakeBlockAnswer() {
  if (blockAnswers_.empty()) return std::nullopt;
  const std::uint8_t answer = blockAnswers_.front();
  if (!(repeatLastAnswer_ && blockAnswers_.size() == 1)) blockAnswers_.pop_front();
  return answer;
}

}  // namespace tq58
