#include "tq58ctl/Interrupt.h"

#include <atomic>
#include <mutex>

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
std::atomic<unsigned> presses{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

void Press() {
  interrupted.store(true);
  presses.fetch_add(1);
}

}  // namespace

#ifdef _WIN32

namespace {

// Ctrl-C and Ctrl-Break are ours while a scope stands; closing the console is not.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Press();
  return TRUE;
}

// The console keeps a list of handlers; ours comes off it again.
void TakeCtrlC() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
void GiveBackCtrlC() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

}  // namespace

#else

namespace {

extern "C" void OnInterrupt(int) { Press(); }

// The handler before the first scope, given back by the last.
struct sigaction before {};

void TakeCtrlC() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &before);
}
void GiveBackCtrlC() { sigaction(SIGINT, &before, nullptr); }

}  // namespace

#endif

namespace {
// The scopes standing now: the first takes Ctrl-C, the last gives it back.
std::mutex scopesLock;
int scopes = 0;
}  // namespace

InterruptScope::InterruptScope() {
  const std::lock_guard<std::mutex> lock(scopesLock);
  if (scopes++ > 0) return;
  interrupted.store(false);
  presses.store(0);
  TakeCtrlC();
}

InterruptScope::~InterruptScope() {
  const std::lock_guard<std::mutex> lock(scopesLock);
  if (--scopes == 0) GiveBackCtrlC();
}

bool Interrupted() { return interrupted.load(); }

unsigned InterruptCount() { return presses.load(); }

}  // namespace tq58
