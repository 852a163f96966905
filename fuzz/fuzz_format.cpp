// The log's format texts can come from the message catalogue: any text must format safely.

#include <cstddef>
#include <cstdint>
#include <string>

#include "locale/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string format(reinterpret_cast<const char*>(data), size);
  (void)tq58::Format(format, {42LL, 3.5, std::string("text"), -7LL});
  return 0;
}
