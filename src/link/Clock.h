#pragma once
// Every pause and every read time-out of the program goes through one Clock, so that the
// tests and benchmarks can run on virtual time that jumps instead of sleeping.

#include <cstdint>

namespace tq58 {

using Millis = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary, fixed origin.
  virtual Millis Now() const = 0;
  // Returns once Now() >= t.
  virtual void SleepUntil(Millis t) = 0;
  void Sleep(Millis ms) { SleepUntil(Now() + ms); }
};

// Real time, for the running program.
class SteadyClock final : public Clock {
 public:
  Millis Now() const override;
  void SleepUntil(Millis t) override;
};

// Test time: sleeping just moves the hands.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(Millis start = 0) : now_(start) {}
  Millis Now() const override { return now_; }
  void SleepUntil(Millis t) override {
    if (t > now_) now_ = t;
  }

 private:
  Millis now_;
};

}  // namespace tq58
