#include "state/LiveFeed.h"

#include <utility>

namespace tq58 {

namespace {

// After a successful read-out: its reply is the device's last one.
ChartSample TakeSample(const App& app) {
  return SampleOf(app.device.clock().Now(), app.LastReadOut.reply.data());
}

}  // namespace

LiveFeed::LiveFeed(App& app, std::function<void(const ChartSample&)> onSample) : app_(app) {
  app_.onContinuousReadOut = [&app, take = std::move(onSample)] { take(TakeSample(app)); };
}

LiveFeed::~LiveFeed() {
  app_.onContinuousReadOut = nullptr;
}

}  // namespace tq58
