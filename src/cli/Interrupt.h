#pragma once
// Ctrl-C for the commands that run until it (watch, ports --follow): it ends them between two
// steps instead of the process in the middle of a line; the handler that was there before
// comes back afterwards (a signal handler, or on Windows a console control handler).

#include <memory>

namespace tq58 {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct Previous;  // what was there before, as the platform keeps it
  std::unique_ptr<Previous> previous_;
};

// True once Ctrl-C came while an InterruptScope stood.
bool Interrupted();

}  // namespace tq58
