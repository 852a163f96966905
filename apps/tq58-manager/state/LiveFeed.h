#pragma once
// Takes a sample after every successful read-out of the continuous read-out and hands it on:
// to the chart window and its recording, or to tq58ctl watch. It hangs itself into the App's
// hook for as long as it lives; the read-out knows nothing of who listens.

#include <functional>

#include "state/App.h"
#include "chart/Sample.h"

namespace tq58 {

class LiveFeed {
 public:
  LiveFeed(App& app, std::function<void(const ChartSample&)> onSample);
  ~LiveFeed();
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

 private:
  App& app_;
};

}  // namespace tq58
