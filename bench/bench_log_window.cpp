// What one log line costs in the rendered window, by how long the log already is. The
// continuous read-out with the frame trace adds some 55 lines a tick for as long as it
// runs, so the cost per line has to stay the same whether the log holds nothing or a
// hundred thousand lines.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "state/App.h"
#include "adapters/sim/SimBench.h"
#include "support/ScriptedHost.h"
#include "qt/TForm1.h"

namespace {

using namespace tq58;

constexpr int LinesPerTick = 55;

std::string TraceLine(std::int64_t n) {
  return "Rx " + std::to_string(n) + ": 0x5A 0x01 0x7F 0x00 0x3C 0x12 0x80 0x44";
}

void BM_LogLineInWindow(benchmark::State& state) {
  VirtualClock clock;
  const std::unique_ptr<SimBench> sim = MakeSimulatedBench(clock);
  test::ScriptedHost host;
  App app{*sim, host, clock};
  TForm1 window{app};
  window.show();
  app.form.Memo1.Clear();
  std::int64_t n = 0;
  // The log as long as the run has made it, drawn once.
  while (n < state.range(0)) {
    app.Log(TraceLine(n++));
    if (n % LinesPerTick == 0) QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();

  for (auto _ : state) {
    for (int i = 0; i < LinesPerTick; ++i) app.Log(TraceLine(n++));
    QCoreApplication::processEvents();  // the tick's repaint
  }
  state.SetItemsProcessed(state.iterations() * LinesPerTick);
  state.counters["time_per_line"] = benchmark::Counter(
      LinesPerTick, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["log_lines_at_end"] = static_cast<double>(app.form.Memo1.lines().size());
}
// A fixed number of ticks, so each run measures the log at about its pre-filled length.
BENCHMARK(BM_LogLineInWindow)
    ->ArgName("prefilled")
    ->Arg(0)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
