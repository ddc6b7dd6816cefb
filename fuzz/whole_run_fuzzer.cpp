// Fuzzes whole runs of the program on the none display: arbitrary bytes as standard input, a
// key after a number of key tests the fuzzer chooses, on each adapter. The program ends its
// process (at a fault, at "Mode not supported" and after a normal run alike), so each run is a
// forked child; it must end within the time limit with one of the documented statuses and, at
// a fault, with that fault's report.
//
// Input layout: byte 0 holds the adapter in bits 0-2 (the adapters' rows in order, repeating),
// in bit 3 whether standard input is a pipe rather than a file; byte 1 the key tests before the
// key, modulo 64. The rest is standard input. No screenshot is taken: writing one costs more
// than the rest of a run, and how it is written does not depend on the input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/child_coverage.h"
#include "fuzz/forked_run.h"
#include "platform/displays/display.h"
#include "platform/machine/machine.h"
#include "platform/machine/settings.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/run_start.h"

namespace {

constexpr std::size_t longest_input = 4096;
constexpr int most_key_tests = 64;
constexpr std::chrono::seconds run_limit{5};

struct Layout {
  host::Adapter adapter = host::Adapter::vga;
  bool input_pipe = false;
  int key_tests = 0;
  std::span<const std::uint8_t> input;
};

Layout read_layout(std::span<const std::uint8_t> data) {
  Layout layout;
  const std::uint8_t control = data.empty() ? 0 : data[0];
  const auto adapters = host::adapters();
  layout.adapter = adapters[(control & 0x07) % adapters.size()].adapter;
  layout.input_pipe = (control & 0x08) != 0;
  layout.key_tests = data.size() < 2 ? 0 : data[1] % most_key_tests;
  data = data.subspan(std::min<std::size_t>(2, data.size()));
  layout.input = data.first(std::min(data.size(), longest_input));
  return layout;
}

// The none display, which also hands the child's coverage back as the program ends: every way
// out of the program lets go of the display just before the process ends.
class CoverageReportingDisplay final : public host::Display {
 public:
  CoverageReportingDisplay() = default;
  CoverageReportingDisplay(const CoverageReportingDisplay&) = delete;
  CoverageReportingDisplay& operator=(const CoverageReportingDisplay&) = delete;
  ~CoverageReportingDisplay() override { fuzzing::send_child_coverage(); }
  void mode_changed(const host::Screen& screen) override { none_->mode_changed(screen); }
  void drawing(const host::Screen& screen) override { none_->drawing(screen); }
  void line_awaited(const host::Screen& screen, bool typed_here) override {
    none_->line_awaited(screen, typed_here);
  }
  void holding(const host::Screen& screen) override { none_->holding(screen); }

 private:
  std::unique_ptr<host::Display> none_ = host::open_none_display();
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {
    if (fd_ < 0) {
      std::perror("whole run");
      std::abort();
    }
  }
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

void write_all(int fd, std::span<const std::uint8_t> bytes) {
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("whole run: standard input");
    std::abort();
  }
}

std::string read_whole(int fd) {
  std::string text;
  char block[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got = 0; (got = read(fd, block, sizeof block)) > 0;) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

std::string fault_report(int status) {
  const int number = status - 128;
  const char* text = number == 1 ? "invalid" : number == 3 ? "divide by 0" : "overflow";
  char report[96];
  std::snprintf(report, sizeof report,
                "\r\nrun-time error M61%02d: MATH\r\n- floating-point "
                "error: %s\r\n",
                number, text);
  return report;
}

[[noreturn]] void run_program(const Layout& layout, int input, int output, int error) {
  host::Settings settings;
  settings.adapter = layout.adapter;
  settings.key_after = layout.key_tests;
  runtime::start_run(settings, std::make_unique<CoverageReportingDisplay>(),
                     {input, output, error});
  char name[] = "hypotrochoid";
  char* arguments[] = {name, nullptr};
  program_main(1, arguments);
  pc::exit(0);  // as the start-up does after a normal return
}

[[noreturn]] void violated(const std::string& what, const Layout& layout, const std::string& output,
                           const std::string& error) {
  std::fprintf(stderr,
               "whole run: %s\n  adapter %s, key after %d tests, input from a %s\n"
               "  standard output: %zu bytes, standard error:\n%s\n",
               what.c_str(), std::string{host::describe(layout.adapter).name}.c_str(),
               layout.key_tests, layout.input_pipe ? "pipe" : "file", output.size(), error.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Layout layout = read_layout(std::span{data, size});
  Descriptor output{memfd_create("output", 0)};
  Descriptor error{memfd_create("error", 0)};
  int input_fd = -1;
  if (layout.input_pipe) {
    int ends[2];
    if (pipe(ends) != 0) {
      std::perror("whole run: pipe");
      std::abort();
    }
    Descriptor writer{ends[1]};
    write_all(writer.get(), layout.input);
    input_fd = ends[0];
  } else {
    input_fd = memfd_create("input", 0);
    if (input_fd >= 0) {
      write_all(input_fd, layout.input);
      lseek(input_fd, 0, SEEK_SET);
    }
  }
  const Descriptor input{input_fd};

  const fuzzing::ChildEnd end = fuzzing::run_in_child(
      [&] { run_program(layout, input.get(), output.get(), error.get()); }, run_limit);

  const std::string standard_output = read_whole(output.get());
  const std::string standard_error = read_whole(error.get());
  const bool fault = end.exited_with(129) || end.exited_with(131) || end.exited_with(132);
  if (!end.exited_with(0) && !fault) {
    violated("the program " + end.described(), layout, standard_output, standard_error);
  }
  if (fault && standard_error.find(fault_report(end.number)) == std::string::npos) {
    violated("status " + std::to_string(end.number) + " without its fault's report", layout,
             standard_output, standard_error);
  }
  if (!fault && standard_error.find("run-time error") != std::string::npos) {
    violated("a fault's report, yet status 0", layout, standard_output, standard_error);
  }
  if (host::describe(layout.adapter).modes.empty() && standard_output != "Mode not supported\r\n") {
    violated("no mode, yet not the one line \"Mode not supported\"", layout, standard_output,
             standard_error);
  }
  return 0;
}
