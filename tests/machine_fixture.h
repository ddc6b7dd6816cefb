// A machine started on the none display with standard streams the test controls: input from a
// file or a pipe holding the given bytes, output and error into files the test reads back.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/settings.h"
#include "platform/services/run_start.h"
#include "tests/file_bytes.h"

namespace testing_support {

enum class InputKind { file, pipe };

inline void PrintTo(InputKind kind, std::ostream* os) {
  *os << (kind == InputKind::file ? "file" : "pipe");
}

inline int memory_file(const char* name) {
  return memfd_create(name, 0);
}

class MachineRun {
 public:
  explicit MachineRun(const std::string& input, host::Settings settings = {},
                      InputKind kind = InputKind::file) {
    if (kind == InputKind::file) {
      input_ = memory_file("input");
      write_all(input_, input);
      lseek(input_, 0, SEEK_SET);
    } else {
      int ends[2];
      if (pipe(ends) != 0) {
        std::abort();
      }
      input_ = ends[0];
      pipe_writer_ = ends[1];
      write_all(pipe_writer_, input);
    }
    output_ = memory_file("output");
    error_ = memory_file("error");
    runtime::start_run(settings, host::open_none_display(), {input_, output_, error_});
  }
  ~MachineRun() {
    for (const int fd : {input_, pipe_writer_, output_, error_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  MachineRun(const MachineRun&) = delete;
  MachineRun& operator=(const MachineRun&) = delete;

  int input_fd() const { return input_; }
  // Standard output as written so far (what the buffer still holds is not).
  std::string output() const { return read_whole(output_); }
  std::string error() const { return read_whole(error_); }
  // More input, through the pipe or at the end of the file.
  void type(const std::string& more) {
    if (pipe_writer_ >= 0) {
      write_all(pipe_writer_, more);
    } else {
      const off_t position = lseek(input_, 0, SEEK_CUR);
      lseek(input_, 0, SEEK_END);
      write_all(input_, more);
      lseek(input_, position, SEEK_SET);
    }
  }
  void end_input() {
    if (pipe_writer_ >= 0) {
      close(pipe_writer_);
      pipe_writer_ = -1;
    }
  }

  host::Machine& machine() const { return host::machine(); }
  const host::Screen& screen() const { return host::machine().screen(); }

  std::vector<std::uint8_t> pixels() const {
    const host::Screen& s = screen();
    return {s.pixels(), s.pixels() + static_cast<std::size_t>(s.width()) * s.height()};
  }

 private:
  int input_ = -1;
  int pipe_writer_ = -1;
  int output_ = -1;
  int error_ = -1;
};

inline host::Settings with_adapter(host::Adapter adapter) {
  host::Settings settings;
  settings.adapter = adapter;
  return settings;
}

// The key test reports a key once `batches` tests have found none, as HYPOTROCHOID_KEY_AFTER
// makes it do.
inline host::Settings with_key_after(std::uint64_t batches,
                                     host::Adapter adapter = host::Adapter::vga) {
  host::Settings settings = with_adapter(adapter);
  settings.key_after = batches;
  return settings;
}

}  // namespace testing_support
