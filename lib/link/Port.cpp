/*
 * Lets a port send its remaining bytes before it is closed, and turns two lists of port IDs into
 * arrival and departure events.
 */
#include "tq58/Port.h"

#include <algorithm>

namespace tq58 {

void DrainBeforeClose(OpenPort& port, Clock& clock) {
  const Millis giveUpAt = clock.Now() + CloseDrainLimitMs;
  for (;;) {
    const std::optional<std::uint32_t> unsent = port.Unsent();
    if (!unsent || *unsent == 0) break;
    const Millis now = clock.Now();
    if (now >= giveUpAt) break;
    // The last wait is cut short at the limit, so polling never sleeps past it.
    clock.SleepUntil(std::min(now + CloseDrainPollMs, giveUpAt));
  }
  clock.Sleep(CloseSettlePauseMs);
}

std::vector<BusEvent> BusEventsBetween(const std::vector<std::uint32_t>& before,
                                       const std::vector<std::uint32_t>& after) {
  const auto has = [](const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  std::vector<BusEvent> events;
  // Departures come before arrivals: {1, 2} to {2, 3} gives Left 1, then Arrived 3.
  for (const std::uint32_t id : before)
    if (!has(after, id)) events.push_back({BusEvent::Kind::Left, id});
  for (const std::uint32_t id : after)
    if (!has(before, id)) events.push_back({BusEvent::Kind::Arrived, id});
  return events;
}

}  // namespace tq58
