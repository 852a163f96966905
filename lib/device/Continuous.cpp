#include "tq58/Continuous.h"

#include <algorithm>

#include "device/DeviceInternals.h"
#include "tq58/Ports.h"
#include "tq58/ReadOut.h"

namespace tq58 {

namespace {

enum class Waited { Done, Stopped, AdapterLeft };

// The pause before the next read-out, in short steps: stopped by the caller, or ended by the
// adapter leaving the bus (said in the log as the bus is polled).
Waited Wait(Device& device, Millis ms, const std::function<bool()>& stopRequested) {
  constexpr Millis Step = 100;
  Clock& clock = device.clock();
  const Millis until = clock.Now() + ms;
  while (!(stopRequested && stopRequested())) {
    for (const BusEvent& e : PollBus(device))
      if (e.kind == BusEvent::Kind::Left && e.portId == device.SelectedPortId())
        return Waited::AdapterLeft;
    const Millis now = clock.Now();
    if (now >= until) return Waited::Done;
    clock.SleepUntil(std::min(until, now + Step));
  }
  return Waited::Stopped;
}

// The mode is the device's while the run lasts, and ends with it.
class ContinuousMode {
 public:
  explicit ContinuousMode(Device& device) : device_(device) { device_.SetContinuous(true); }
  ~ContinuousMode() { device_.SetContinuous(false); }
  ContinuousMode(const ContinuousMode&) = delete;
  ContinuousMode& operator=(const ContinuousMode&) = delete;

 private:
  Device& device_;
};

}  // namespace

Result<long long> ReadContinuously(Device& device, const ContinuousOptions& options,
                                   const std::function<bool(const ReadOutData&)>& each) {
  const ContinuousMode mode(device);
  long long taken = 0;
  while (options.count == 0 || taken < options.count) {
    const Waited waited = Wait(device, options.interval, options.stopRequested);
    if (waited == Waited::Stopped) break;
    // Its adapter gone, the run ends at once, not after the next read-out's time-out.
    if (waited == Waited::AdapterLeft)
      return Failure{Failure::Kind::AdapterLost,
                     LogLine::Msg("Adapter mit Port-ID %lu entfernt",
                                  {static_cast<long long>(device.SelectedPortId())}),
                     true};
    const Result<ReadOutData> readOut = ReadOut(device);
    if (!readOut) return readOut.failure();
    ++taken;
    if (!each(readOut.value())) break;
  }
  return taken;
}

}  // namespace tq58
