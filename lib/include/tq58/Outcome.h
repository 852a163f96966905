#pragma once
// What an operation did: done, failed with the reason, or refused by the user at a
// confirmation. The window shows outcomes through the log as it always has; the command line
// turns them into exit statuses.

#include <string>
#include <utility>

#include "tq58/Result.h"
#include "tq58/Gettext.h"

namespace tq58 {

class Outcome {
 public:
  enum class Kind { Ok, Failed, Refused };

  static Outcome Ok() { return Outcome(Kind::Ok, {}, false); }
  // The failure line the operation appended to the log.
  static Outcome Failed(std::string logged) { return Outcome(Kind::Failed, std::move(logged), true); }
  // A failure the window shows without a log line (a red port box, say): the reason in plain
  // words for the callers that have no port box.
  static Outcome FailedQuietly(std::string reason) {
    return Outcome(Kind::Failed, std::move(reason), false);
  }
  static Outcome Refused() { return Outcome(Kind::Refused, {}, false); }

  Kind kind() const { return kind_; }
  bool ok() const { return kind_ == Kind::Ok; }
  bool failed() const { return kind_ == Kind::Failed; }
  bool refused() const { return kind_ == Kind::Refused; }
  const std::string& reason() const { return reason_; }
  // True when the reason is a line of the log already.
  bool logged() const { return logged_; }

 private:
  Outcome(Kind kind, std::string reason, bool logged)
      : kind_(kind), reason_(std::move(reason)), logged_(logged) {}

  Kind kind_;
  std::string reason_;
  bool logged_;
};

// The reason of a failure to open the selected adapter.
inline std::string NoAdapterReason(unsigned long portId) {
  return "the adapter with port ID " + std::to_string(portId) + " cannot be opened";
}

// The outcome of a library operation: a failure's reason in the catalogue's language.
inline Outcome OutcomeOf(const Failure& failure, const Catalogue& catalogue) {
  if (failure.kind == Failure::Kind::Refused) return Outcome::Refused();
  std::string reason = Render(failure.reason, catalogue);
  return failure.logged ? Outcome::Failed(std::move(reason))
                        : Outcome::FailedQuietly(std::move(reason));
}
template <class T>
Outcome OutcomeOf(const Result<T>& result, const Catalogue& catalogue) {
  return result.ok() ? Outcome::Ok() : OutcomeOf(result.failure(), catalogue);
}

}  // namespace tq58
