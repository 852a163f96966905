// The log's format texts can come from the message catalogue: any text must format safely.
// Up to the first zero byte the input is the format; the rest is the text argument, so that
// widths and precisions of %s meet broken UTF-8 as well.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tq58/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* begin = reinterpret_cast<const char*>(data);
  const char* end = begin + size;
  const char* split = std::find(begin, end, '\0');
  const std::string format(begin, split);
  const std::string text(split == end ? split : split + 1, end);
  (void)tq58::Format(format, {42LL, 3.5, text, -7LL, 0LL, 1e300});
  return 0;
}
