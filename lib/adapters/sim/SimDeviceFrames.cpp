// The configuration mode's frames and the device's replies to them.

#include <numeric>

#include "adapters/sim/SimCalibration.h"
#include "adapters/sim/SimDevice.h"

namespace tq58 {

namespace {

constexpr std::uint8_t CellRead = 0xFE;
constexpr std::uint8_t Function = 0xFF;

std::uint8_t Sum(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0) & 0xFF);
}

std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> bytes) {
  bytes.push_back(Sum(bytes));
  return bytes;
}

void PutWord(std::vector<std::uint8_t>& bytes, int value) {
  // High byte first: 0x1234 is appended as 0x12, 0x34.
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

void SimDevice::HandleFrame(const std::vector<std::uint8_t>& frame, LineTime at, Output& out) {
  // The caller must pass at least three bytes: parameter, command and checksum.
  const std::uint8_t parameter = frame[0], command = frame[1];
  // The cast drops the carry: parameter 0xF0 with command 0xFF sums to 0x1EF, so the checksum must
  // be 0xEF.
  const bool checksumOk = static_cast<std::uint8_t>(parameter + command) == frame[2];
  // Logged before the check, so rejected frames show in frames_ too.
  frames_.Add({at, {parameter, command, frame[2]}, checksumOk});
  if (!checksumOk) return;
  // Commands 0x00 to 0xFD are cell addresses with the parameter as the value, so this path cannot
  // write cells 0xFE and 0xFF.
  if (command < CellRead) {
    StoreCell(command, parameter);
  } else if (command == CellRead) {
    const std::uint8_t value = cells_.Get(parameter);
    Reply({value, value}, at + SimReplyDelay, out);
  } else if (command == Function) {
    RunFunction(parameter, at, out);
  }
}

void SimDevice::RunFunction(std::uint8_t function, LineTime at, Output& out) {
  using Run = std::vector<std::uint8_t> (SimDevice::*)(std::uint8_t, LineTime);
  struct Entry {
    std::uint8_t first, last;
    LineTime delay;
    Run run;
  };
  // The ranges do not overlap and the first match ends the search; a function in none of them gets
  // no reply.
  static const Entry table[] = {
      {0xF0, 0xF0, SimReplyDelay, &SimDevice::ConnectReply},
      {0x02, 0x02, SimReplyDelay, &SimDevice::VersionReply},
      {0xDD, 0xDD, SimReplyDelay, &SimDevice::ReadOutReply},
      {0xC1, 0xC6, SimCalibrationDelay, &SimDevice::Calibrate},
      {0x58, 0x58, SimReplyDelay, &SimDevice::EnterBootloader},
  };
  for (const Entry& e : table) {
    if (function < e.first || function > e.last) continue;
    // The handler runs at once, so the reply's content and side effects belong to the frame's
    // time; the delay moves only the time given to Reply.
    Reply((this->*e.run)(function, at), at + e.delay, out);
    return;
  }
}

std::vector<std::uint8_t> SimDevice::ConnectReply(std::uint8_t, LineTime) {
  return WithChecksum({SimModelByte, cells_.Get(simcell::IdHigh), cells_.Get(simcell::IdLow),
                       firmwareVersion_});
}

std::vector<std::uint8_t> SimDevice::VersionReply(std::uint8_t, LineTime) {
  return WithChecksum({firmwareVersion_, cells_.Get(simcell::IdHigh),
                       cells_.Get(simcell::IdLow), config_.requiredToolVersion});
}

std::vector<std::uint8_t> SimDevice::ReadOutReply(std::uint8_t, LineTime) {
  // Setup cells come first, then the live words, the state, version and ID bytes. The checksum has
  // to be added last because it sums everything before it.
  std::vector<std::uint8_t> reply;
  reply.reserve(SimReadOutSize);
  for (int a = 0; a < simcell::SetupSize; ++a) reply.push_back(cells_.Get(a));
  const SimLiveValues live = sensor_.Live();
  PutWord(reply, live.adc);
  PutWord(reply, live.reference);
  PutWord(reply, live.dac);
  for (const int gaps : live.gaps) PutWord(reply, gaps);
  reply.push_back(live.stateBits);
  reply.push_back(firmwareVersion_);
  reply.push_back(cells_.Get(simcell::IdHigh));
  reply.push_back(cells_.Get(simcell::IdLow));
  reply.push_back(config_.requiredToolVersion);
  reply = WithChecksum(std::move(reply));
  // Flipped after the checksum is computed, so the data stays right and only the check fails.
  if (faults_.TakeReadOutCorruption()) reply.back() ^= 0x01;
  return reply;
}

std::vector<std::uint8_t> SimDevice::Calibrate(std::uint8_t function, LineTime at) {
  // Returns before any cell or the reference changes.
  if (const auto wrong = faults_.TakeCalibrationAck()) return {*wrong};
  // Read once, so the cell writes and the new reference rest on the same measurement.
  const int measurement = sensor_.Measurement();
  for (const SimCellWrite& w :
       SimCalibrationWrites(function, cells_, measurement, sensor_.Reference())) {
    StoreCell(w.address, w.value);
  }
  // Set after the writes, which are worked out from the old reference.
  if (function == SimFnReference) sensor_.SetReference(measurement, at);
  return {function};
}

std::vector<std::uint8_t> SimDevice::EnterBootloader(std::uint8_t function, LineTime at) {
  EnterMode(SimMode::Bootloader, at);
  sensor_.Stop();
  bootloader_.Begin();
  return {function};
}

}  // namespace tq58
