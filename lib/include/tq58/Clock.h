#pragma once
// Every pause and every read time-out of the program goes through one Clock, so that the
// tests and benchmarks can run on virtual time that jumps instead of sleeping.
//
// Threads. A clock may be used from several threads at once. Real time is the same for all of
// them. Virtual time is kept per thread: a thread that has entered the clock (ClockThread) has
// a timeline of its own, which its pauses move and no other thread's do; every thread that has
// not entered shares the clock's main time, as a program with one thread always has.

#include <atomic>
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
  // Whether a pause costs no time: the hands jump to its end (virtual time). A loop that only
  // waits for something to happen then spins, unless it waits for that instead (AwaitBus).
  virtual bool Jumps() const { return false; }

 private:
  friend class ClockThread;
  // The calling thread takes a timeline of its own that starts at `start`, until the matching
  // LeaveThread. Real time has one timeline for all threads and ignores both.
  virtual void EnterThread(Millis /*start*/) {}
  virtual void LeaveThread() {}
};

// The calling thread's own time on the clock for as long as it lives: made at the start of a
// worker thread with its parent's Now(), so that the worker's pauses move its own time only.
// Entries nest; each ends with its object. Does nothing on real time.
class ClockThread {
 public:
  ClockThread(Clock& clock, Millis start) : clock_(clock) { clock_.EnterThread(start); }
  ~ClockThread() { clock_.LeaveThread(); }
  ClockThread(const ClockThread&) = delete;
  ClockThread& operator=(const ClockThread&) = delete;

 private:
  Clock& clock_;
};

// Real time, for the running program.
class SteadyClock final : public Clock {
 public:
  Millis Now() const override;
  void SleepUntil(Millis t) override;
};

// Test time: sleeping just moves the hands, those of the calling thread's timeline (the main
// time unless the thread has entered the clock).
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(Millis start = 0) : main_(start) {}
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  Millis Now() const override;
  void SleepUntil(Millis t) override;
  bool Jumps() const override { return true; }
  // The time of the threads that have not entered the clock.
  Millis MainNow() const { return main_.load(); }

 private:
  void EnterThread(Millis start) override;
  void LeaveThread() override;

  std::atomic<Millis> main_;
};

}  // namespace tq58
