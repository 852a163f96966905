#include "adapters/sim/SimLine.h"

#include <algorithm>

namespace tq58 {

void SimLine::HostSend(const std::uint8_t* bytes, std::size_t count, LineTime at) {
  for (std::size_t i = 0; i < count; ++i) hostOut_.push_back({at, bytes[i]});
}

bool SimLine::HostGoesNext() const {
  if (hostOut_.empty()) return false;
  if (deviceOut_.empty()) return true;
  return hostOut_.front().ready <= deviceOut_.front().ready;
}

std::optional<LineTime> SimLine::NextArrival() const {
  if (hostOut_.empty() && deviceOut_.empty()) return std::nullopt;
  const Pending& next = HostGoesNext() ? hostOut_.front() : deviceOut_.front();
  return std::max(free_, next.ready) + LineTicksPerByte;
}

LineTime SimLine::Step() {
  const auto arrival = NextArrival();
  if (!arrival) return free_;
  free_ = *arrival;
  if (HostGoesNext()) {
    const std::uint8_t value = hostOut_.front().value;
    hostOut_.pop_front();
    log_.Add({free_, value, SimDirection::ToDevice});
    if (listener_ && deviceHears_) {
      for (const SimTimedByte& b : listener_(value, free_))
        deviceOut_.push_back({b.ready, b.value});
    }
  } else {
    const std::uint8_t value = deviceOut_.front().value;
    deviceOut_.pop_front();
    log_.Add({free_, value, SimDirection::ToHost});
    received_.push_back(value);
  }
  return free_;
}

void SimLine::RunUntil(LineTime t) {
  for (auto next = NextArrival(); next && *next <= t; next = NextArrival()) Step();
}

std::size_t SimLine::TakeReceived(std::uint8_t* buffer, std::size_t max) {
  const std::size_t n = std::min(max, received_.size());
  std::copy_n(received_.begin(), n, buffer);
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

void SimLine::DropIncoming() {
  received_.clear();
  deviceOut_.clear();
}

}  // namespace tq58
