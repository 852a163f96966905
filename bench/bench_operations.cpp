// What the host side costs in CPU for the operations a technician runs most, against the
// simulated device on the virtual clock (so line time and pauses cost nothing here).

#include <benchmark/benchmark.h>

#include "state/Operations.h"
#include "adapters/sim/SimBench.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"

namespace {

using namespace tq58;

struct Bench {
  VirtualClock clock;
  std::unique_ptr<SimBench> sim = MakeSimulatedBench(clock);
  test::ScriptedHost host;
  App app{*sim, host, clock};
  Bench() {
    WireMainForm(app);
    app.WarningsEnabled = false;
    ConnectDevice(app);
  }
};

void BM_ReadOut(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    bbReadClick(b.app);
    b.app.form.Memo1.Clear();
  }
  state.counters["virtual_ms_per_readout"] =
      benchmark::Counter(static_cast<double>(b.clock.Now()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadOut);

void BM_VerifiedTransfer(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    bbSendClick(b.app);
    b.app.form.Memo1.Clear();
  }
}
BENCHMARK(BM_VerifiedTransfer);

void BM_Connect(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    ConnectDevice(b.app);
    b.app.form.Memo1.Clear();
  }
}
BENCHMARK(BM_Connect);

}  // namespace
