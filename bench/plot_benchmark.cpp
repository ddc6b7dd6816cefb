// The plot's real path on the none display: plotter, services, screen and key test, in dots
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bare_loop.h"
#include "platform/machine/machine.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"
#include "tests/machine_fixture.h"

namespace {

constexpr int batches_per_run = 5000;
constexpr int dots_per_batch = 20;

void plot(benchmark::State& state, const std::string& replies, host::Adapter adapter) {
  std::int64_t dots = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::MachineRun run{replies,
                                    testing_support::with_key_after(batches_per_run, adapter),
                                    testing_support::InputKind::pipe};
    set_up_graphics();
    state.ResumeTiming();
    draw_hypotrochoid();
    dots += static_cast<std::int64_t>(batches_per_run) * dots_per_batch;
  }
  state.counters["dots_per_second"] =
      benchmark::Counter(static_cast<double>(dots), benchmark::Counter::kIsRate);
}

void BM_PlotCurve(benchmark::State& state) {
  plot(state, "3\n2\n", host::Adapter::vga);
}
void BM_PlotFourColours(benchmark::State& state) {
  plot(state, "2.5\n3\n", host::Adapter::cga);
}
// Angles beyond 2^31: every dot reports a loss of precision on standard error.
void BM_PlotLostAngles(benchmark::State& state) {
  plot(state, "1e9\n2\n", host::Adapter::vga);
}

void BM_BareLoop(benchmark::State& state) {
  constexpr std::int64_t dots = static_cast<std::int64_t>(batches_per_run) * dots_per_batch;
  std::int64_t total = 0;
  const curve::Curve curve = bench::worked_curve();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::bare_plot_loop(curve, dots));
    total += dots;
  }
  state.counters["dots_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFourColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotLostAngles)->Unit(benchmark::kMillisecond);
