#include "sim/SimAdapter.h"

#include <utility>

namespace tq58 {

namespace {
constexpr std::uint32_t DeviceBaud = 2400;
}

SimAdapter::SimAdapter(Clock& clock, SimAdapterConfig config)
    : clock_(clock), config_(std::move(config)) {
  if (config_.withDevice) {
    device_ = std::make_unique<SimDevice>(config_.device);
    device_->PowerOn(Now());
    line_.SetListener(
        [this](std::uint8_t byte, LineTime at) { return device_->Receive(byte, at); });
    device_->SetPresent([this] { Sync(); });
  }
  ApplyLineSetup();
}

void SimAdapter::Sync() {
  if (syncing_) return;  // a test's look at the device from inside the wire's own step
  syncing_ = true;
  const LineTime now = Now();
  line_.RunUntil(now);
  if (device_) device_->AdvanceTo(now);
  syncing_ = false;
}

void SimAdapter::SleepUntilLine(LineTime t) {
  clock_.SleepUntil(LineToMsCeil(t));
  Sync();
}

FtStatus SimAdapter::Open(FtHandle handle) {
  CheckUnplugTime();
  if (!plugged_) return FtDeviceNotFound;
  if (handle_ != 0) return FtDeviceNotOpened;  // in use
  handle_ = handle;
  readTimeoutMs_ = 1500;
  return FtOk;
}

FtStatus SimAdapter::Close() {
  CheckUnplugTime();
  handle_ = 0;
  return FtOk;
}

FtStatus SimAdapter::SetBaudRate(std::uint32_t baud) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  baud_ = baud;
  ApplyLineSetup();
  return FtOk;
}

FtStatus SimAdapter::SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                            std::uint8_t parity) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  wordLength_ = wordLength;
  stopBits_ = stopBits;
  parity_ = parity;
  ApplyLineSetup();
  return FtOk;
}

FtStatus SimAdapter::SetFlowControl(std::uint16_t flow) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  flow_ = flow;
  return FtOk;
}

FtStatus SimAdapter::SetTimeouts(std::uint32_t readMs) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  readTimeoutMs_ = readMs;
  return FtOk;
}

void SimAdapter::ApplyLineSetup() {
  line_.SetDeviceHears(baud_ == DeviceBaud && wordLength_ == 8 && stopBits_ == 0 && parity_ == 0);
}

FtStatus SimAdapter::GetStatus(std::uint32_t& rxQueue, std::uint32_t& txQueue) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  Sync();
  rxQueue = static_cast<std::uint32_t>(line_.Received());
  txQueue = static_cast<std::uint32_t>(line_.HostPending());
  return FtOk;
}

FtStatus SimAdapter::Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) {
  CheckUnplugTime();
  written = 0;
  if (unplugCountdown_ > 0 && --unplugCountdown_ == 0) Unplug();
  if (!plugged_) return FtIoError;
  ++writes_;
  Sync();
  line_.HostSend(data, count, Now());
  LineTime sent = Now();
  while (line_.HostPending() > 0) sent = line_.Step();
  SleepUntilLine(sent);
  written = count;
  return FtOk;
}

FtStatus SimAdapter::Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& received) {
  CheckUnplugTime();
  received = 0;
  if (!plugged_) return FtIoError;
  Sync();
  const LineTime deadline = Now() + MsToLine(readTimeoutMs_);
  LineTime done = Now();
  while (line_.Received() < count) {
    const auto next = line_.NextArrival();
    if (!next || *next > deadline) {
      done = deadline;
      break;
    }
    done = line_.Step();
  }
  SleepUntilLine(done);
  received = static_cast<std::uint32_t>(line_.TakeReceived(buffer, count));
  return FtOk;
}

FtStatus SimAdapter::Purge(std::uint32_t mask) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  Sync();
  if (mask & FtPurgeRx) line_.DropIncoming();
  if (mask & FtPurgeTx) line_.DropHostPending();
  return FtOk;
}

std::uint8_t SimAdapter::Levels() const {
  return static_cast<std::uint8_t>(((levels_ & outputs_) | ~outputs_) & 0x0F);
}

FtStatus SimAdapter::GetBitMode(std::uint8_t& levels) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  levels = Levels();
  return FtOk;
}

FtStatus SimAdapter::SetBitMode(std::uint8_t mask, std::uint8_t mode) {
  CheckUnplugTime();
  if (!plugged_) return FtIoError;
  if (mode == FtBitModeCbus) {
    outputs_ = static_cast<std::uint8_t>(mask >> 4);
    levels_ = static_cast<std::uint8_t>(mask & 0x0F);
  } else if (mode == 0) {
    outputs_ = 0;
  } else {
    return FtOtherError;
  }
  ApplyLines();
  return FtOk;
}

void SimAdapter::ApplyLines() {
  Sync();
  const std::uint8_t levels = Levels();
  if (levels == seenLevels_) return;
  seenLevels_ = levels;
  lineChanges_.Add({Now(), levels});
  if (device_) device_->SetControlLines(levels, Now());
}

std::vector<SimWireByte> SimAdapter::BytesToDevice() const {
  std::vector<SimWireByte> bytes;
  for (const SimWireByte& b : line_.Log()) {
    if (b.direction == SimDirection::ToDevice) bytes.push_back(b);
  }
  return bytes;
}

void SimAdapter::Unplug() {
  if (!plugged_) return;
  Sync();
  plugged_ = false;
  line_.DropIncoming();
  line_.DropHostPending();
  if (device_) device_->PowerOff(Now());
}

void SimAdapter::CheckUnplugTime() {
  if (unplugAt_ && clock_.Now() >= *unplugAt_) {
    unplugAt_.reset();
    Unplug();
  }
}

void SimAdapter::Replug() {
  unplugAt_.reset();
  unplugCountdown_ = 0;
  if (plugged_) return;
  plugged_ = true;
  handle_ = 0;
  outputs_ = 0;
  seenLevels_ = Levels();
  baud_ = 9600;
  ApplyLineSetup();
  if (device_) device_->PowerOn(Now());
}

}  // namespace tq58
