#pragma once
// The one JSON object a command prints with --json: its typed result, or, when it failed, an
// "error" member with the failure's kind and reason. The log then goes to standard error.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct cJSON;

namespace tq58 {

class JsonOut {
 public:
  JsonOut();
  ~JsonOut();
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  // The command's object; members are added in the order the command adds them.
  cJSON* root() const { return root_.get(); }
  void Number(const char* name, double value);
  void Text(const char* name, const std::string& value);
  void Flag(const char* name, bool value);
  void Lines(const char* name, const std::vector<std::string>& lines);
  void Numbers(const char* name, std::span<const std::uint8_t> values);
  // Moves every member of object (which it deletes) into the command's object.
  void Adopt(cJSON* object);
  // Adds object (which it takes) as the member name.
  void Object(const char* name, cJSON* object);

  // The first failure counts: an operation that fails inside another says why. A detail (the
  // failure's lines below its reason) goes into the error as "detail".
  void Error(const std::string& kind, const std::string& reason,
             const std::vector<std::string>& detail = {});
  bool hasError() const { return hasError_; }
  // The first error's reason; empty without one.
  const std::string& errorReason() const { return errorReason_; }

  // A command that prints objects of its own as it goes (one a line): the final object is
  // printed only when it holds an error, and on one line as well.
  void SetStreamed() { streamed_ = true; }
  bool streamed() const { return streamed_; }

  // The object as printed, with a line break at its end.
  std::string Print() const;
  // On one line, for a stream of objects.
  std::string PrintLine() const;

 private:
  struct Deleter {
    void operator()(cJSON* json) const;
  };
  std::unique_ptr<cJSON, Deleter> root_;
  bool hasError_ = false;
  std::string errorReason_;
  bool streamed_ = false;
};

}  // namespace tq58
