// The plot's real path on the none display: plotter, services, screen and key test, in dots
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/bare_loop.h"
#include "platform/machine/machine.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"
#include "tests/machine_fixture.h"

namespace {

// The key count that ends each plot; at 20 dots a batch, one iteration makes 100,000 dots.
constexpr int batches_per_run = 5000;
constexpr int dots_per_batch = 20;

void plot(benchmark::State& state, const std::string& replies, host::Adapter adapter,
          const std::string& recording = {}) {
  std::int64_t dots = 0;
  host::Settings settings = testing_support::with_key_after(batches_per_run, adapter);
  settings.recording = recording;
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::MachineRun run{replies, settings, host::InputKind::pipe};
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
// Recorded at the default step: a frame every tenth of a second as played. The plot ends at its
// key, so the file itself is never written: this is what the frames cost the plot.
void BM_PlotCurveRecorded(benchmark::State& state) {
  const std::string recording =
      (std::filesystem::temp_directory_path() / "hypotrochoid_bench_recording.gif").string();
  plot(state, "3\n2\n", host::Adapter::vga, recording);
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
BENCHMARK(BM_PlotCurveRecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFourColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotLostAngles)->Unit(benchmark::kMillisecond);
