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

// The list is made at the thread's first EnterThread and freed when its last timeline is left,
// so that the thread-local variable itself is a plain pointer, with nothing to do when the
// thread ends. A thread-local with a destructor is not safe on Windows builds: MinGW's emulated
// thread-local storage can free the variable before its destructor runs at the thread's end,
// and the destructor then frees memory that another thread may hold by then.
thread_local std::vector<Timeline>* threadTimelines = nullptr;

// The calling thread's innermost timeline on `clock`, or nullptr.
Timeline* OwnTimeline(const VirtualClock* clock) {
  if (threadTimelines == nullptr) return nullptr;
  const auto found = std::find_if(threadTimelines->rbegin(), threadTimelines->rend(),
                                  [clock](const Timeline& t) { return t.clock == clock; });
  return found == threadTimelines->rend() ? nullptr : &*found;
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
  if (threadTimelines == nullptr) threadTimelines = new std::vector<Timeline>;
  threadTimelines->push_back({this, start});
}

void VirtualClock::LeaveThread() {
  if (threadTimelines == nullptr) return;
  std::vector<Timeline>& timelines = *threadTimelines;
  const auto found = std::find_if(timelines.rbegin(), timelines.rend(),
                                  [this](const Timeline& t) { return t.clock == this; });
  if (found != timelines.rend()) timelines.erase(std::next(found).base());
  if (timelines.empty()) {
    delete threadTimelines;
    threadTimelines = nullptr;
  }
}

}  // namespace tq58
