#pragma once
// The window's program: a session (adapters, clock, device, catalogue, backups, log file) with
// the window's App over its device, the preferences the window loads and stores, and every
// line of the window's log also in the log file.

#include "state/App.h"
#include "session/Session.h"

namespace tq58 {

class WindowSession {
 public:
  WindowSession(const SessionOptions& options, Host& host);
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  App& app() { return app_; }
  Session& session() { return session_; }
  Clock& clock() { return session_.clock(); }
  // The simulated bench, or nullptr with real adapters.
  SimBench* bench() { return session_.bench(); }

 private:
  // The session outlives the App, which borrows its device and catalogue.
  Session session_;
  App app_;
};

}  // namespace tq58
