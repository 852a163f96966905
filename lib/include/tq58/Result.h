#pragma once
// What an operation of the device library returns: its typed value, or a failure with its
// reason. A failure the library also logged carries that line; one it did not log (the adapter
// could not be opened) carries a plain reason.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tq58/LogLine.h"

namespace tq58 {

struct Failure {
  enum class Kind {
    NoAdapter,       // the adapter could not be opened
    AdapterLost,     // the adapter failed a call (pulled out): nothing more was done
    NoAnswer,        // no reply, or too short a one
    BadChecksum,     // a reply whose check failed
    WrongAnswer,     // a reply that is not the one expected
    ReadBackFailed,  // the read-back after a write failed
    Mismatch,        // the read-back differs from what was written
    NotBackedUp,     // the setup could not be kept, and nothing was written
    Refused,         // the user (or the caller's policy) said No
    BadFile,         // a file the operation was given cannot be used; the device was not touched
  };
  Kind kind = Kind::NoAnswer;
  LogLine reason;
  bool logged = true;  // the reason is a line of the log already
  // What the failure found in detail (a mismatch's cells and their values): lines the library
  // does not log, which a client may show below the reason.
  std::vector<LogLine> detail{};
};
const char* FailureKindName(Failure::Kind kind);

// Done, with nothing more to say.
struct Done {};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}
  // A failure with what the operation had learned before it failed (the connect's device ID
  // before its read-out failed, the byte a calibration was acknowledged with wrongly).
  Result(Failure failure, T learned) : v_(std::move(failure)), learned_(std::move(learned)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(v_); }
  bool refused() const { return !ok() && failure().kind == Failure::Kind::Refused; }
  // The value when ok; when failed, what was learned before the failure, or nothing.
  const T* learned() const { return ok() ? &value() : (learned_ ? &*learned_ : nullptr); }

 private:
  std::variant<T, Failure> v_;
  std::optional<T> learned_;
};

}  // namespace tq58
