#pragma once
// The output of one adapter among several: every line goes whole to the shared stream, its
// port ID in front ("[2] Connected with device. ID: 4660"), under the lock all of them share.

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace tq58 {

class PrefixedLines final : public std::streambuf {
 public:
  PrefixedLines(std::ostream& target, std::mutex& lock, std::string prefix)
      : target_(target), lock_(lock), prefix_(std::move(prefix)) {}
  // A last line without its line break still goes out.
  ~PrefixedLines() override;
  PrefixedLines(const PrefixedLines&) = delete;
  PrefixedLines& operator=(const PrefixedLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void Put(char c);
  void Emit();

  std::ostream& target_;
  std::mutex& lock_;
  std::string prefix_;
  std::string line_;
};

// A stream over PrefixedLines.
class PrefixedStream final : public std::ostream {
 public:
  PrefixedStream(std::ostream& target, std::mutex& lock, std::string prefix)
      : std::ostream(nullptr), lines_(target, lock, std::move(prefix)) {
    rdbuf(&lines_);
  }

 private:
  PrefixedLines lines_;
};

}  // namespace tq58
