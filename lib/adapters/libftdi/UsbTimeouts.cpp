#include "adapters/libftdi/UsbTimeouts.h"

#include <algorithm>
#include <limits>

namespace tq58 {

namespace {

constexpr std::uint32_t kFallbackReadMs = 1000;
constexpr std::uint64_t kWriteMarginMs = 1000;
constexpr std::uint64_t kSlowestBaud = 300;

int ClampToInt(std::uint64_t ms) {
  return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

int UsbReadTimeoutMs(std::uint32_t readMs) {
  return ClampToInt(readMs == 0 ? kFallbackReadMs : readMs);
}

int UsbWriteTimeoutMs(std::uint32_t writeMs, std::uint32_t count, std::uint32_t baud) {
  if (writeMs != 0) return ClampToInt(writeMs);
  const std::uint64_t rate = std::max<std::uint64_t>(baud, kSlowestBaud);
  const std::uint64_t lineMs = (std::uint64_t{count} * 10 * 1000 + rate - 1) / rate;
  return ClampToInt(2 * lineMs + kWriteMarginMs);
}

}  // namespace tq58
