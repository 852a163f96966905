// What the live chart costs over an hour of continuous read-out. The read-out sets the pace:
// one every 500 ms after the previous one's quarter second on the line, some 4700 an hour.
// The chart has to take each of them, and redraw, in a small part of that, and at the end of
// the hour (30 minutes of samples on screen) as cheaply as at its start.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "state/App.h"
#include "chart/Csv.h"
#include "chart/History.h"
#include "state/LiveFeed.h"
#include "state/Operations.h"
#include "adapters/sim/SimBench.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"
#include "qt/ChartWindow.h"

namespace {

using namespace tq58;

constexpr Millis Hour = 3'600'000;

// An hour of the simulated device's continuous read-out on the virtual clock, with an object
// coming and going every minute so that the windows, the output and the DAC move.
const std::vector<ChartSample>& HourOfReadOuts() {
  static const std::vector<ChartSample> samples = [] {
    VirtualClock clock;
    const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
    test::ScriptedHost host;
    App app{*bench, host, clock};
    std::vector<ChartSample> taken;
    const LiveFeed feed(app, [&taken](const ChartSample& s) { taken.push_back(s); });
    WireMainForm(app);
    MainFormConstructed(app);
    FormShow(app);
    app.form.bbConnect.Click();
    app.form.sbAbfrage.setDown(true);
    app.form.sbAbfrage.Click();
    SimDevice& device = *bench->FindDevice(app.device.SelectedPortId());
    const Millis start = clock.Now();
    while (clock.Now() - start < Hour && app.form.Timer1.enabled()) {
      device.SetSignalPercent(((clock.Now() - start) / 60'000) % 2 == 0 ? 100 : 50);
      clock.Sleep(app.form.Timer1.interval());
      Timer1Timer(app);
    }
    return taken;
  }();
  return samples;
}

// The core alone: the history at its longest span and a CSV line, per read-out.
void BM_HourIntoHistoryAndCsv(benchmark::State& state) {
  const std::vector<ChartSample>& hour = HourOfReadOuts();
  const CsvOrigin origin{hour.front().t, {}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    ChartHistory history(LongestChartSpan);
    for (const ChartSample& s : hour) {
      history.Add(s);
      bytes += CsvLine(s, origin).size();
    }
    benchmark::DoNotOptimize(history.samples().size());
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hour.size()));
  state.counters["readouts_per_hour"] = static_cast<double>(hour.size());
}
BENCHMARK(BM_HourIntoHistoryAndCsv)->Unit(benchmark::kMillisecond);

// The window on screen with the longest span, every read-out drawn as it comes (one round of
// window events each, where the chart repaints), for the whole hour.
void BM_HourIntoChartWindow(benchmark::State& state) {
  const std::vector<ChartSample>& hour = HourOfReadOuts();
  VirtualClock clock;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  test::ScriptedHost host;
  App app{*bench, host, clock};
  for (auto _ : state) {
    ChartHistory history;
    ChartWindow window(app, history);
    window.SetSpan(LongestChartSpan);
    window.SetAutoscale(state.range(0) != 0);
    window.show();
    for (const ChartSample& s : hour) {
      window.Add(s);
      QCoreApplication::processEvents();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hour.size()));
  state.counters["time_per_readout"] = benchmark::Counter(
      static_cast<double>(hour.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HourIntoChartWindow)
    ->ArgName("autoscale")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One read-out and the redraw after it, some five minutes of read-outs in turn: the hour's
// first (from an empty chart) or its last (30 minutes of samples on screen, the oldest dropped
// as each comes). The two should cost the same.
constexpr int MeasuredReadOuts = 400;

void BM_ReadOutIntoChart(benchmark::State& state) {
  const std::vector<ChartSample>& hour = HourOfReadOuts();
  const std::size_t first = state.range(0) == 0 ? 0 : hour.size() - MeasuredReadOuts;
  VirtualClock clock;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  test::ScriptedHost host;
  App app{*bench, host, clock};
  ChartHistory history;
  ChartWindow window(app, history);
  window.SetSpan(LongestChartSpan);
  window.show();
  for (std::size_t i = 0; i < first; ++i) window.Add(hour[i]);
  QCoreApplication::processEvents();
  std::size_t next = first;
  for (auto _ : state) {
    window.Add(hour[next++]);
    QCoreApplication::processEvents();
  }
  state.counters["samples_on_screen"] = static_cast<double>(window.history().samples().size());
}
BENCHMARK(BM_ReadOutIntoChart)
    ->ArgName("at_end")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(MeasuredReadOuts)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
