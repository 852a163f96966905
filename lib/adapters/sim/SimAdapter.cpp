#include "adapters/sim/SimAdapter.h"

#include <algorithm>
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
  if (!config_.plugged) {
    plugged_ = false;
    if (device_) device_->PowerOff(Now());
  }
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

std::uint32_t SimAdapter::Open() {
  CheckUnplugTime();
  if (!plugged_ || opening_ != 0) return 0;  // gone, or in use
  // Opened again before its swap: the program was not done with the device.
  swapAt_.reset();
  opening_ = ++lastOpening_;
  readTimeoutMs_ = 1500;
  return opening_;
}

void SimAdapter::Close() {
  CheckUnplugTime();
  if (opening_ != 0 && plugged_ && swapDelay_ && device_) swapAt_ = clock_.Now() + *swapDelay_;
  opening_ = 0;
}

void SimAdapter::SwapAfterClose(Millis ms, std::function<std::uint16_t()> nextId) {
  swapDelay_ = ms;
  nextId_ = std::move(nextId);
}

void SimAdapter::CheckSwapTime() {
  CheckUnplugTime();
  if (swapAt_ && *swapAt_ <= clock_.Now()) {
    const Millis at = *swapAt_;
    swapAt_.reset();
    Swap(at);
  }
}

void SimAdapter::Swap(Millis at) {
  if (!plugged_ || !device_) return;
  PullOut(at);
  SimDeviceConfig config = config_.device;
  config.id = nextId_ ? nextId_() : config.id;
  config_.device = config;
  device_ = std::make_unique<SimDevice>(config);
  device_->SetPresent([this] { Sync(); });
  PlugIn(at);
}

bool SimAdapter::SetLine(const SimLineSetup& setup) {
  CheckUnplugTime();
  if (!plugged_) return false;
  setup_ = setup;
  ApplyLineSetup();
  return true;
}

bool SimAdapter::SetReadTimeout(std::uint32_t ms) {
  CheckUnplugTime();
  if (!plugged_) return false;
  readTimeoutMs_ = ms;
  return true;
}

void SimAdapter::ApplyLineSetup() {
  line_.SetDeviceHears(setup_.baud == DeviceBaud && setup_.dataBits == 8 && setup_.stopBits == 1 &&
                       !setup_.parity);
}

std::optional<SimQueues> SimAdapter::Queues() {
  CheckUnplugTime();
  if (!plugged_) return std::nullopt;
  Sync();
  return SimQueues{static_cast<std::uint32_t>(line_.Received()),
                   static_cast<std::uint32_t>(line_.HostPending())};
}

std::optional<std::uint32_t> SimAdapter::Write(const std::uint8_t* data, std::uint32_t count) {
  CheckUnplugTime();
  if (unplugCountdown_ > 0 && --unplugCountdown_ == 0) Unplug();
  if (!plugged_) return std::nullopt;
  ++writes_;
  Sync();
  line_.HostSend(data, count, Now());
  LineTime sent = Now();
  while (line_.HostPending() > 0) sent = line_.Step();
  SleepUntilLine(sent);
  return count;
}

std::optional<std::uint32_t> SimAdapter::Read(std::uint8_t* buffer, std::uint32_t count) {
  CheckUnplugTime();
  if (!plugged_) return std::nullopt;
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
  // Taken before the wait: the bytes are there, whatever another thread's call does to the
  // adapter meanwhile (SimBench lets go of its lock while an adapter waits).
  const std::size_t taken = line_.TakeReceived(buffer, count);
  SleepUntilLine(done);
  return static_cast<std::uint32_t>(taken);
}

bool SimAdapter::Purge() {
  CheckUnplugTime();
  if (!plugged_) return false;
  Sync();
  line_.DropIncoming();
  line_.DropHostPending();
  return true;
}

std::uint8_t SimAdapter::Levels() const {
  return static_cast<std::uint8_t>(((levels_ & outputs_) | ~outputs_) & 0x0F);
}

std::optional<std::uint8_t> SimAdapter::CbusLevels() {
  CheckUnplugTime();
  if (!plugged_) return std::nullopt;
  return Levels();
}

bool SimAdapter::SetBitMode(std::uint8_t mask, std::uint8_t mode) {
  CheckUnplugTime();
  if (!plugged_) return false;
  if (mode == SimCbusBitBang) {
    outputs_ = static_cast<std::uint8_t>(mask >> 4);
    levels_ = static_cast<std::uint8_t>(mask & 0x0F);
  } else if (mode == 0) {
    outputs_ = 0;
  } else {
    return false;
  }
  ApplyLines();
  return true;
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
  PullOut(clock_.Now());
}

void SimAdapter::PullOut(Millis at) {
  if (!plugged_) return;
  Sync();
  plugged_ = false;
  line_.DropIncoming();
  line_.DropHostPending();
  if (device_) device_->PowerOff(Now());
  plugChanges_.push_back({at, false});
}

void SimAdapter::CheckUnplugTime() {
  const Millis now = clock_.Now();
  while (true) {
    const bool unplugDue = unplugAt_ && *unplugAt_ <= now;
    const bool plugDue = !plugTimes_.empty() && plugTimes_.front() <= now;
    if (unplugDue && (!plugDue || *unplugAt_ <= plugTimes_.front())) {
      const Millis at = *unplugAt_;
      unplugAt_.reset();
      PullOut(at);
    } else if (plugDue) {
      const Millis at = plugTimes_.front();
      plugTimes_.erase(plugTimes_.begin());
      unplugCountdown_ = 0;
      PlugIn(at);
    } else {
      return;
    }
  }
}

void SimAdapter::Replug() {
  unplugAt_.reset();
  unplugCountdown_ = 0;
  PlugIn(clock_.Now());
}

void SimAdapter::PlugIn(Millis at) {
  if (plugged_) return;
  plugged_ = true;
  opening_ = 0;
  outputs_ = 0;
  seenLevels_ = Levels();
  setup_.baud = 9600;
  ApplyLineSetup();
  if (device_) device_->PowerOn(Now());
  plugChanges_.push_back({at, true});
}

void SimAdapter::PlugAt(Millis t) {
  plugTimes_.insert(std::upper_bound(plugTimes_.begin(), plugTimes_.end(), t), t);
}

std::optional<Millis> SimAdapter::NextPlugTime() const {
  std::optional<Millis> next = unplugAt_;
  if (!plugTimes_.empty() && (!next || plugTimes_.front() < *next)) next = plugTimes_.front();
  if (swapAt_ && (!next || *swapAt_ < *next)) next = swapAt_;
  return next;
}

std::vector<SimPlugChange> SimAdapter::TakePlugChanges() {
  std::vector<SimPlugChange> changes;
  changes.swap(plugChanges_);
  return changes;
}

}  // namespace tq58
