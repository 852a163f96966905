#pragma once
// Ctrl-C for the commands that run until it (watch, ports --follow): it ends them between two
// steps instead of the process in the middle of a line; the handler that was there before
// comes back afterwards (a signal handler, or on Windows a console control handler). A flash
// holds Ctrl-C off the same way, and says why. Scopes may stand on several threads at once
// (a command on several adapters): the first one takes Ctrl-C, the last one gives it back.

namespace tq58 {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// True once Ctrl-C came while an InterruptScope stood.
bool Interrupted();
// How often Ctrl-C came since the first of the scopes standing now began.
unsigned InterruptCount();

}  // namespace tq58
