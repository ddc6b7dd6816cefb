// A long plot at full speed on a display that shows nothing, watched for a slowing dot rate and a
// growing resident size: the plot runs in this process until a second thread, which samples both
// every second, writes the key. Prints a line a minute and a verdict; exits 1 on growth or slowing.
//
//   soak [SECONDS, default 600]
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/displays/display.h"
#include "platform/machine/console/standard_streams.h"
#include "platform/machine/settings.h"
#include "platform/services/graphics_state.h"
#include "platform/services/run_start.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"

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

// The plot's progress, as the soak watches it: a display that shows nothing and, each time the
// plot tests for a key, notes the dots drawn so far. The note is made on the plot's thread, which
// alone reads the graphics library's count; the watcher reads only the note.
class ProgressWatch final : public host::Display {
 public:
  void mode_changed(const host::Screen& /*screen*/) override {}
  void drawing(const host::Screen& /*screen*/) override {
    dots_.store(pc::graphics_state().dots(), std::memory_order_relaxed);
  }
  void line_awaited(const host::Screen& /*screen*/, bool /*typed_here*/) override {}
  void holding(const host::Screen& /*screen*/) override {}

  std::uint64_t dots() const { return dots_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> dots_{0};
};

// Standard input a pipe that holds the replies, the way to type a key into it, and standard
// output and error into memory.
class Streams {
 public:
  Streams() {
    int ends[2];
    if (pipe(ends) != 0) {
      std::perror("soak: pipe");
      std::exit(2);
    }
    input_ = ends[0];
    typist_ = ends[1];
    type("3\n2\n");
  }
  ~Streams() {
    for (const int fd : {input_, typist_, output_, error_}) {
      close(fd);
    }
  }
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  host::StandardStreams standard() const { return {input_, output_, error_}; }
  void type(const std::string& keys) const {
    if (write(typist_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("soak: write");
      std::exit(2);
    }
  }

 private:
  int input_ = -1;
  int typist_ = -1;
  int output_ = memfd_create("output", 0);
  int error_ = memfd_create("error", 0);
};

}  // namespace

int main(int argc, char* argv[]) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
  if (seconds < 2) {
    std::fprintf(stderr, "usage: soak [SECONDS >= 2]\n");
    return 2;
  }
  const Streams streams;
  auto watch = std::make_unique<ProgressWatch>();
  const ProgressWatch& progress = *watch;
  host::Settings settings;
  runtime::start_run(settings, std::move(watch), streams.standard());
  set_up_graphics();

  std::vector<Sample> samples;
  samples.reserve(static_cast<std::size_t>(seconds) + 2);  // the watcher must not grow the heap
  std::thread watcher([&] {
    for (long second = 0; second <= seconds; ++second) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      samples.push_back(Sample{progress.dots(), resident_kb()});
      if (samples.size() % 60 == 0) {
        std::printf("%4zu s: %.2f M dots/s, %ld kB resident\n", samples.size(),
                    (samples.back().dots - samples[samples.size() - 60].dots) / 60e6,
                    samples.back().resident_kb);
        std::fflush(stdout);
      }
    }
    streams.type("k");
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
