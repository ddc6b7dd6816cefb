// What the key test costs the plot with a pipe, a file and a terminal as standard input, and how
// soon it sees a key that arrives. The plot runs in this process on the none display, flat out.
//
// Each kind of input is plotted until a second thread writes a key to it, at a time it records;
// the dot rate over the plot and the time from the write to the plot's return are what it
// reports. The yardstick is the same plot whose key test asks nothing: standard input is a
// terminal whose keyboard never has a key, so that each test is a call that returns at once, and
// the plot ends after a counted number of tests. Prints one JSON object; asserts nothing.
//
//   key_test_cost [RUNS]
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/displays/display.h"
#include "platform/machine/machine.h"
#include "platform/services/graphics_state.h"
#include "platform/services/run_start.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"

namespace {

const std::string replies = "3\n2\n";
constexpr int default_runs = 15;
// Long enough for a steady rate; the key's moment varies within a look interval and more.
constexpr std::int64_t plot_ns = 120'000'000;
constexpr std::int64_t key_moment_spread_ns = 20'000'000;

enum class Input { pipe, file, terminal };
constexpr Input inputs[] = {Input::pipe, Input::file, Input::terminal};

const char* name_of(Input input) {
  switch (input) {
    case Input::pipe:
      return "pipe";
    case Input::file:
      return "file";
    case Input::terminal:
      return "terminal";
  }
  return "?";
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "key_test_cost: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_until(std::int64_t moment_ns) {
  const timespec t{static_cast<time_t>(moment_ns / 1'000'000'000),
                   static_cast<long>(moment_ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

void write_all(int fd, const std::string& bytes) {
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    fail("write");
  }
}

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {
    if (fd_ < 0) {
      fail("open");
    }
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A pseudo-terminal: the program's end (its standard input) and the user's.
struct Terminal {
  Descriptor user;
  Descriptor program;
};

Terminal open_terminal() {
  Descriptor user{posix_openpt(O_RDWR | O_NOCTTY)};
  if (grantpt(user.get()) != 0 || unlockpt(user.get()) != 0) {
    fail("pseudo-terminal");
  }
  Descriptor program{open(ptsname(user.get()), O_RDWR | O_NOCTTY)};
  return Terminal{std::move(user), std::move(program)};
}

// Standard input of the kind asked for, holding the replies, and the way to type a key into it.
class StandardInput {
 public:
  explicit StandardInput(Input input) : input_(input) {
    switch (input) {
      case Input::pipe: {
        int ends[2];
        if (pipe(ends) != 0) {
          fail("pipe");
        }
        program_ = Descriptor{ends[0]};
        typist_ = Descriptor{ends[1]};
        write_all(typist_.get(), replies);
        break;
      }
      case Input::file:
        program_ = Descriptor{memfd_create("input", 0)};
        write_all(program_.get(), replies);
        lseek(program_.get(), 0, SEEK_SET);
        break;
      case Input::terminal: {
        Terminal terminal = open_terminal();
        program_ = std::move(terminal.program);
        typist_ = std::move(terminal.user);
        write_all(typist_.get(), replies);
        break;
      }
    }
  }

  int fd() const { return program_.get(); }

  // A key: one more byte in the pipe, at the end of the file, typed on the terminal.
  void type_key() const {
    if (input_ == Input::file) {
      // At the end, without moving the offset the program reads from.
      if (pwrite(program_.get(), "k", 1, static_cast<off_t>(replies.size())) != 1) {
        fail("pwrite");
      }
    } else {
      write_all(typist_.get(), "k");
    }
  }

 private:
  Input input_;
  Descriptor program_;
  Descriptor typist_;
};

// A keyboard that types the replies and then never has a key: its key test asks nothing.
class QuietKeyboard final : public host::Display {
 public:
  void mode_changed(const host::Screen& /*screen*/) override {}
  void drawing(const host::Screen& /*screen*/) override {}
  void line_awaited(const host::Screen& /*screen*/, bool /*typed_here*/) override {}
  void holding(const host::Screen& /*screen*/) override {}
  bool has_keyboard() const override { return true; }
  host::Shows shows() const override { return host::Shows::picture; }
  int next_key(const host::Screen& /*screen*/, bool wait) override {
    if (!wait) {
      return host::no_key;
    }
    return next_ < replies.size() ? replies[next_++] : host::keyboard_closed;
  }

 private:
  std::size_t next_ = 0;
};

struct Plotted {
  double dots_per_second;
  double key_seen_after_ms;  // from the key's arrival to the plot's end; 0 for a counted end
};

void start_machine(std::unique_ptr<host::Display> display, int input, int output,
                   std::optional<std::uint64_t> key_after = std::nullopt) {
  host::Settings settings;
  settings.key_after = key_after;
  settings.speed = 0;  // flat out
  runtime::start_run(settings, std::move(display), host::StandardStreams{input, output, output});
  set_up_graphics();
}

double rate_of(std::int64_t start_ns, std::int64_t end_ns) {
  return static_cast<double>(pc::graphics_state().dots()) * 1e9 /
         static_cast<double>(end_ns - start_ns);
}

// The plot on this input until a key is typed into it, `key_after_ns` after its start.
Plotted plot_until_key(Input input, std::int64_t key_after_ns) {
  const StandardInput in{input};
  const Descriptor output{memfd_create("output", 0)};
  start_machine(host::open_none_display(), in.fd(), output.get());
  const std::int64_t start = now_ns();
  std::int64_t typed = 0;
  std::thread typist{[&] {
    sleep_until(start + key_after_ns);
    typed = now_ns();
    in.type_key();
  }};
  draw_hypotrochoid();
  const std::int64_t end = now_ns();
  typist.join();
  return Plotted{rate_of(start, end), static_cast<double>(end - typed) * 1e-6};
}

// The same plot with a key test that asks nothing, ended after `batches` tests.
Plotted plot_counted(std::int64_t batches) {
  Terminal terminal = open_terminal();
  const Descriptor output{memfd_create("output", 0)};
  start_machine(std::make_unique<QuietKeyboard>(), terminal.program.get(), output.get(),
                static_cast<std::uint64_t>(batches));
  const std::int64_t start = now_ns();
  draw_hypotrochoid();
  const std::int64_t end = now_ns();
  return Plotted{rate_of(start, end), 0.0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : default_runs;
  // As many batches as the yardstick plots in about the time of a plot that waits for a key.
  const Plotted trial = plot_counted(100'000);
  const auto batches =
      static_cast<std::int64_t>(trial.dots_per_second * 1e-9 * static_cast<double>(plot_ns) / 20);
  std::mt19937 moments{12345};
  std::uniform_int_distribution<std::int64_t> spread{0, key_moment_spread_ns};

  std::vector<double> yardstick;
  std::vector<double> rates[std::size(inputs)];
  std::vector<double> delays[std::size(inputs)];
  // In turns, so that a change of the machine's clock speed weighs on all alike.
  for (int run = 0; run < runs; ++run) {
    yardstick.push_back(plot_counted(batches).dots_per_second);
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      const Plotted plotted = plot_until_key(inputs[i], plot_ns + spread(moments));
      rates[i].push_back(plotted.dots_per_second);
      delays[i].push_back(plotted.key_seen_after_ms);
    }
  }

  std::printf("{\"runs\": %d, \"asking_nothing\": {\"dots_per_second\": %.0f}", runs,
              median(yardstick));
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    std::printf(
        ", \"%s\": {\"dots_per_second\": %.0f, \"key_seen_ms\": {\"median\": %.4f, \"max\": "
        "%.4f}}",
        name_of(inputs[i]), median(rates[i]), median(delays[i]),
        *std::max_element(delays[i].begin(), delays[i].end()));
  }
  std::printf("}\n");
  return 0;
}
