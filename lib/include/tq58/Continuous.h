#pragma once
// The continuous read-out: one read-out after another, an interval after the end of the one
// before, as long as they succeed. The window's Live button runs it tick by tick on its timer;
// tq58ctl watch and other programs run it here.

#include <functional>

#include "tq58/Device.h"

namespace tq58 {

struct ContinuousOptions {
  Millis interval = 500;
  long long count = 0;  // read-outs to take; 0: until stopped
  // Asked while waiting for the next read-out (at least every 100 ms): true stops the run
  // before it, so that Ctrl-C need not wait out a long interval.
  std::function<bool()> stopRequested;
};

// Each good read-out goes to each, which may stop the run by returning false. The count of good
// read-outs taken, or the failure of the read-out that failed (the mode ends with it); while it
// waits it follows the bus, and its adapter leaving ends it at once (adapter-lost).
Result<long long> ReadContinuously(Device& device, const ContinuousOptions& options,
                                   const std::function<bool(const ReadOutData&)>& each);

}  // namespace tq58
