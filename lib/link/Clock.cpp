#include "tq58/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace tq58 {

Millis SteadyClock::Now() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(Millis t) {
  const Millis now = Now();
  if (t > now) std::this_thread::sleep_for(std::chrono::milliseconds(t - now));
}

namespace {

// The timelines the calling thread has entered, innermost last: which clock, and its time
// there. Only the thread itself reads or writes its list, so no lock is needed.
struct Timeline {
  const VirtualClock* clock;
  Millis now;
};

std::vector<Timeline>& ThreadTimelines() {
  thread_local std::vector<Timeline> timelines;
  return timelines;
}

// The calling thread's innermost timeline on `clock`, or nullptr.
Timeline* OwnTimeline(const VirtualClock* clock) {
  std::vector<Timeline>& timelines = ThreadTimelines();
  const auto found = std::find_if(timelines.rbegin(), timelines.rend(),
                                  [clock](const Timeline& t) { return t.clock == clock; });
  return found == timelines.rend() ? nullptr : &*found;
}

}  // namespace

Millis VirtualClock::Now() const {
  if (const Timeline* own = OwnTimeline(this)) return own->now;
  return main_.load();
}

void VirtualClock::SleepUntil(Millis t) {
  if (Timeline* own = OwnTimeline(this)) {
    own->now = std::max(own->now, t);
    return;
  }
  // Threads that have not entered share the main time; the latest wish wins.
  Millis now = main_.load();
  while (t > now && !main_.compare_exchange_weak(now, t)) {
  }
}

void VirtualClock::EnterThread(Millis start) {
  ThreadTimelines().push_back({this, start});
}

void VirtualClock::LeaveThread() {
  std::vector<Timeline>& timelines = ThreadTimelines();
  const auto found = std::find_if(timelines.rbegin(), timelines.rend(),
                                  [this](const Timeline& t) { return t.clock == this; });
  if (found != timelines.rend()) timelines.erase(std::next(found).base());
}

}  // namespace tq58
