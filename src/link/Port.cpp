#include "link/Port.h"

#include <algorithm>

namespace tq58 {

void DrainBeforeClose(OpenPort& port, Clock& clock) {
  const Millis giveUpAt = clock.Now() + CloseDrainLimitMs;
  for (;;) {
    const std::optional<std::uint32_t> unsent = port.Unsent();
    if (!unsent || *unsent == 0) break;
    const Millis now = clock.Now();
    if (now >= giveUpAt) break;
    clock.SleepUntil(std::min(now + CloseDrainPollMs, giveUpAt));
  }
  clock.Sleep(CloseSettlePauseMs);
}

}  // namespace tq58
