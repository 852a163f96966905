/*
 * Real time from the monotonic clock, so a change of the system time neither stretches nor
 * shortens a wait.
 */
#include "link/Clock.h"

#include <chrono>
#include <thread>

namespace tq58 {

Millis SteadyClock::Now() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(Millis t) {
  const Millis now = Now();
  if (t > now) std::this_thread::sleep_for(std::chrono::milliseconds(t - now));
}

}  // namespace tq58
