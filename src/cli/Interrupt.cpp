#include "cli/Interrupt.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace tq58 {

namespace {

// Set by Ctrl-C; read between steps. A lock-free atomic is safe to store in a handler (on
// Windows the handler runs on a thread of its own).
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

#ifdef _WIN32

namespace {

// Ctrl-C and Ctrl-Break are ours while the scope stands; closing the console is not.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted.store(true);
  return TRUE;
}

}  // namespace

// The console keeps a list of handlers; ours comes off it again.
struct InterruptScope::Previous {};

InterruptScope::InterruptScope() : previous_(std::make_unique<Previous>()) {
  interrupted.store(false);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptScope::~InterruptScope() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

#else

namespace {

extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

struct InterruptScope::Previous {
  struct sigaction action {};
};

InterruptScope::InterruptScope() : previous_(std::make_unique<Previous>()) {
  interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_->action);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &previous_->action, nullptr); }

#endif

bool Interrupted() { return interrupted.load(); }

}  // namespace tq58
