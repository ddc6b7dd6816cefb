// What showing the plot in a window costs it at full speed: the same plot on the display that
// shows nothing and on the window, timed in turn. Each rate is taken between a plot of N batches
// and one of 2N, so that starting the display (SDL, the first frame) does not count. It prints
// the figures; it asserts nothing. Run it on a desktop (the window_cost target starts a virtual
// one).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics_state.h"
#include "platform/services/run_start.h"

namespace {

constexpr std::int64_t batches = 150'000;
constexpr int rounds = 7;

struct Timed {
  double seconds;      // on the wall clock
  double cpu_seconds;  // the plot's thread's own time: what other processes take does not count
  double dots;
};

struct Rates {
  double wall;
  double cpu;
};

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int file_holding(const char* name, const std::string& bytes) {
  const int fd = memfd_create(name, 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("memfd");
    std::exit(1);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// One plot of `plot_batches` batches, timed from the mode's setting to the key.
Timed plot(bool window, std::int64_t plot_batches) {
  const int input = file_holding("replies", "3\n2\n");
  const int output = file_holding("output", "");
  const host::DisplayStreams streams{output, false, -1};
  std::unique_ptr<host::Display> display;
  if (window) {
    std::string why_not;
    display = host::open_window_display(streams, why_not);
    if (!display) {
      std::fprintf(stderr, "%s\n", why_not.c_str());
      std::exit(1);
    }
  } else {
    display = host::open_none_display();
  }
  host::Settings settings;
  settings.speed = 0;  // flat out
  settings.key_after = plot_batches;
  runtime::start_run(settings, std::move(display), host::StandardStreams{input, output, output});
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = thread_seconds();
  program_main(0, nullptr);
  const double cpu_took = thread_seconds() - cpu_start;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const auto dots = static_cast<double>(pc::graphics_state().dots());
  host::machine().monitor().disconnect();
  close(input);
  close(output);
  return Timed{took.count(), cpu_took, dots};
}

// Dots a second that the plot keeps up once it runs.
Rates dots_per_second(bool window) {
  const Timed shorter = plot(window, batches);
  const Timed longer = plot(window, 2 * batches);
  const double dots = longer.dots - shorter.dots;
  return Rates{dots / (longer.seconds - shorter.seconds),
               dots / (longer.cpu_seconds - shorter.cpu_seconds)};
}

// The middle value of each rate: a busy machine slows some rounds.
Rates median(std::vector<Rates> rates) {
  const auto middle = rates.begin() + static_cast<std::ptrdiff_t>(rates.size() / 2);
  std::nth_element(rates.begin(), middle, rates.end(),
                   [](const Rates& a, const Rates& b) { return a.wall < b.wall; });
  const double wall = middle->wall;
  std::nth_element(rates.begin(), middle, rates.end(),
                   [](const Rates& a, const Rates& b) { return a.cpu < b.cpu; });
  return Rates{wall, middle->cpu};
}

// Each rate is measured in a process of its own, so that one display's leftovers (SDL, the
// graphics driver's threads) do not weigh on the other's plot.
Rates measured_in_own_process(const char* self, const char* display) {
  const std::string command = std::string{"'"} + self + "' " + display;
  FILE* child = popen(command.c_str(), "r");
  Rates rate{};
  if (child == nullptr || std::fscanf(child, "%lf %lf", &rate.wall, &rate.cpu) != 2) {
    std::fprintf(stderr, "window_cost: the %s run failed\n", display);
    std::exit(1);
  }
  pclose(child);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const Rates rates = dots_per_second(std::string{argv[1]} == "window");
    std::printf("%.0f %.0f\n", rates.wall, rates.cpu);
    return 0;
  }
  std::vector<Rates> none;
  std::vector<Rates> window;
  for (int round = 0; round < rounds; ++round) {
    none.push_back(measured_in_own_process(argv[0], "none"));
    window.push_back(measured_in_own_process(argv[0], "window"));
  }
  const Rates n = median(none);
  const Rates w = median(window);
  std::printf(
      "dots a second at HYPOTROCHOID_SPEED=max, median of %d rounds (the %lld dots between "
      "plots of %lld and %lld batches):\n",
      rounds, static_cast<long long>(batches) * 20, static_cast<long long>(batches),
      static_cast<long long>(2 * batches));
  std::printf("                  by the wall clock   by the plot's thread's time\n");
  std::printf("  none:           %12.0f        %12.0f\n", n.wall, n.cpu);
  std::printf("  window:         %12.0f        %12.0f\n", w.wall, w.cpu);
  std::printf("  window's cost:  %11.1f%%        %11.1f%%\n", 100.0 * (n.wall - w.wall) / n.wall,
              100.0 * (n.cpu - w.cpu) / n.cpu);
  return 0;
}
