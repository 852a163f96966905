#pragma once
// The wire between the adapter and the device. The sensor has one data wire for both
// directions, so host and device take turns, one character at a time, each taking 1/240 s
// (10 bits at 2400 baud). A character starts once the wire is free and its sender has it ready;
// when both sides are waiting, the character that was ready first goes first, the host's on a
// tie. So a frame the host writes goes out whole, and the device's echo and reply follow it:
// every exchange costs the sum of its characters on the wire.
//
// The line runs lazily: Step() puts the next character on the wire and delivers it when it has
// arrived, either to the device (whose answer joins the device's queue) or into the adapter's
// receive buffer. The adapter steps it up to the present moment, or on to the moment a read is
// satisfied.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "adapters/sim/SimDevice.h"
#include "adapters/sim/SimLog.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

enum class SimDirection { ToDevice, ToHost };

struct SimWireByte {
  LineTime at = 0;  // when it had arrived
  std::uint8_t value = 0;
  SimDirection direction = SimDirection::ToDevice;
};

class SimLine {
 public:
  // Hears each character the host sends and answers with what the device sends back.
  using Listener = std::function<std::vector<SimTimedByte>(std::uint8_t, LineTime)>;

  // With no listener nothing is behind the wire: the host's characters go nowhere.
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  // While false the device hears only noise (the adapter's line set-up does not match).
  void SetDeviceHears(bool hears) { deviceHears_ = hears; }

  void HostSend(const std::uint8_t* bytes, std::size_t count, LineTime at);
  // When the next character will have arrived; nothing when no side has one to send.
  std::optional<LineTime> NextArrival() const;
  // Puts the next character on the wire and delivers it; returns its arrival time.
  LineTime Step();
  void RunUntil(LineTime t);

  std::size_t HostPending() const { return hostOut_.size(); }
  std::size_t Received() const { return received_.size(); }
  std::size_t TakeReceived(std::uint8_t* buffer, std::size_t max);
  // Drops what has arrived and what the device has still queued for the host.
  void DropIncoming();
  // Drops the host's characters that have not gone on the wire yet.
  void DropHostPending() { hostOut_.clear(); }

  const SimLog<SimWireByte>& Log() const { return log_; }

 private:
  struct Pending {
    LineTime ready = 0;
    std::uint8_t value = 0;
  };
  bool HostGoesNext() const;

  Listener listener_;
  bool deviceHears_ = true;
  LineTime free_ = 0;
  std::deque<Pending> hostOut_;
  std::deque<Pending> deviceOut_;
  std::deque<std::uint8_t> received_;
  SimLog<SimWireByte> log_;
};

}  // namespace tq58
