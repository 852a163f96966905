/*
 * Characters gather in line_ without the lock until a newline hands them to Emit, which alone
 * locks and writes.
 */
#include "tq58ctl/PrefixedLines.h"

namespace tq58 {

PrefixedLines::~PrefixedLines() {
  if (!line_.empty()) {
    line_ += '\n';
    Emit();
  }
}

void PrefixedLines::Put(char c) {
  line_ += c;
  if (c == '\n') Emit();
}

void PrefixedLines::Emit() {
  const std::lock_guard<std::mutex> lock(lock_);
  target_ << prefix_ << line_ << std::flush;
  line_.clear();
}

PrefixedLines::int_type PrefixedLines::overflow(int_type c) {
  // An eof argument carries no character; not_eof turns it into a value that does not signal
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  Put(traits_type::to_char_type(c));
  return c;
}

std::streamsize PrefixedLines::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
  return n;
}

}  // namespace tq58
