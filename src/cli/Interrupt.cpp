#include "cli/Interrupt.h"

#include <atomic>

namespace tq58 {

namespace {

// Set by SIGINT; read between steps. A lock-free atomic is safe to store in a handler.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

InterruptScope::InterruptScope() {
  interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }

bool Interrupted() { return interrupted.load(); }

}  // namespace tq58
