#include "chart/LiveFeed.h"

#include <utility>

namespace tq58 {

LiveFeed::LiveFeed(App& app, std::function<void(const ChartSample&)> onSample) : app_(app) {
  app_.onContinuousReadOut = [&app, take = std::move(onSample)] { take(TakeSample(app)); };
}

LiveFeed::~LiveFeed() {
  app_.onContinuousReadOut = nullptr;
}

}  // namespace tq58
