/*
 * Holds the device in continuous mode and alternates a wait of one interval with a read-out passed
 * to the callback. The run ends when the count is reached, a stop is requested, the callback
 * returns false or a read-out fails. On each of these ways out the guard object switches the mode
 * off again.
 */
#include "library/Continuous.h"

#include <algorithm>

namespace tq58 {

namespace {

// False when stopped meanwhile.
bool Wait(Clock& clock, Millis ms, const std::function<bool()>& stopRequested) {
  constexpr Millis Step = 100;
  const Millis until = clock.Now() + ms;
  while (!(stopRequested && stopRequested())) {
    const Millis now = clock.Now();
    if (now >= until) return true;
    // Sleeps in slices so that a stop is noticed between them: 250 ms becomes 100, 100 and 50.
    clock.SleepUntil(std::min(until, now + Step));
  }
  return false;
}

// The mode is the device's while the run lasts, and ends with it.
class ContinuousMode {
 public:
  explicit ContinuousMode(Device& device) : device_(device) { device_.SetContinuous(true); }
  ~ContinuousMode() { device_.SetContinuous(false); }
  ContinuousMode(const ContinuousMode&) = delete;
  ContinuousMode& operator=(const ContinuousMode&) = delete;

 private:
  Device& device_;
};

}  // namespace

Result<long long> ReadContinuously(Device& device, const ContinuousOptions& options,
                                   const std::function<bool(const ReadOutData&)>& each) {
  const ContinuousMode mode(device);
  long long taken = 0;
  while ((options.count == 0 || taken < options.count) &&
         Wait(device.clock(), options.interval, options.stopRequested)) {
    const Result<ReadOutData> readOut = device.ReadOut();
    if (!readOut) return readOut.failure();
    // Counted before the callback, so the read-out it stops on is included.
    ++taken;
    if (!each(readOut.value())) break;
  }
  return taken;
}

}  // namespace tq58
