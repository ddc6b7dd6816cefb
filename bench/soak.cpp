// A long plot at full speed on the none display, watched for a slowing dot rate and a growing
// resident size: the plot runs in this process until a second thread, which samples both every
// second, writes the key. Prints a line a minute and a verdict; exits 1 on growth or slowing.
//
//   soak [SECONDS, default 600]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/services/graphics.h"
#include "platform/services/graphics_state.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"
#include "tests/machine_fixture.h"

namespace {

struct Sample {
  std::uint64_t dots;
  long resident_kb;
};

long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::strtol(line.c_str() + 6, nullptr, 10);
    }
  }
  return -1;
}

// The plot's own counter, read while the plot runs: a relaxed look at a number that only grows.
std::uint64_t dots_so_far() {
  // The plot's thread writes it as a plain number; only this look is atomic.
  auto& dots = const_cast<std::uint64_t&>(pc::graphics_state().dots());
  return std::atomic_ref<std::uint64_t>(dots).load(std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char* argv[]) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
  if (seconds < 2) {
    std::fprintf(stderr, "usage: soak [SECONDS >= 2]\n");
    return 2;
  }
  testing_support::MachineRun run{"3\n2\n", {}, host::InputKind::pipe};
  pick_video_mode();
  base_colour = 3;
  pc::_getvideoconfig(&screen_config);

  std::vector<Sample> samples;
  samples.reserve(static_cast<std::size_t>(seconds) + 2);  // the watcher must not grow the heap
  std::thread watcher([&] {
    for (long second = 0; second <= seconds; ++second) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      samples.push_back(Sample{dots_so_far(), resident_kb()});
      if (samples.size() % 60 == 0) {
        std::printf("%4zu s: %.2f M dots/s, %ld kB resident\n", samples.size(),
                    (samples.back().dots - samples[samples.size() - 60].dots) / 60e6,
                    samples.back().resident_kb);
        std::fflush(stdout);
      }
    }
    run.type("k");
  });
  draw_hypotrochoid();
  watcher.join();

  // The first and the last stretch of the run: a minute each, or a tenth of a short run.
  const std::size_t span = std::max<std::size_t>(1, std::min<std::size_t>(60, samples.size() / 10));
  const auto rate = [&](std::size_t from) {
    return static_cast<double>(samples[from + span].dots - samples[from].dots) / span;
  };
  const double first_rate = rate(0);
  const double last_rate = rate(samples.size() - 1 - span);
  long first_resident = 0;
  long last_resident = 0;
  for (std::size_t i = 0; i <= span; ++i) {
    first_resident = std::max(first_resident, samples[i].resident_kb);
    last_resident = std::max(last_resident, samples[samples.size() - 1 - i].resident_kb);
  }
  const bool slowed = last_rate < 0.9 * first_rate;
  const bool grew = last_resident > first_resident;
  std::printf("first %zu s: %.2f M dots/s, %ld kB; last %zu s: %.2f M dots/s, %ld kB: %s\n", span,
              first_rate / 1e6, first_resident, span, last_rate / 1e6, last_resident,
              slowed || grew ? (slowed ? "SLOWED" : "GREW") : "steady");
  return slowed || grew ? 1 : 0;
}
