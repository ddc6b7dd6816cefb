// Runs the built program as a user's script would: standard input from a file or a pipe,
// standard output and error captured, the exit status (128 + the signal after a signal).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/file_bytes.h"

extern char** environ;

namespace testing_support {

struct ProgramResult {
  std::string output;
  std::string error;
  int status = -1;           // exit status, or 128 + signal; -1 if it had to be killed
  std::string unread_input;  // what the program left in its input pipe or file
};

class Program {
 public:
  // The program with a clean HYPOTROCHOID_ environment plus `settings` ("NAME=value").
  explicit Program(std::vector<std::string> settings = {}) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("HYPOTROCHOID_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
          entry.rfind("WAYLAND_DISPLAY=", 0) != 0) {
        environment_.push_back(entry);
      }
    }
    bool display_named = false;
    for (const std::string& setting : settings) {
      display_named |= setting.rfind("HYPOTROCHOID_DISPLAY=", 0) == 0;
      environment_.push_back(setting);
    }
    if (!display_named) {
      environment_.push_back("HYPOTROCHOID_DISPLAY=none");
    }
  }

  // Where standard output goes: captured (the default), nowhere (the descriptor closed), a
  // pipe whose reader has gone, or the full device.
  enum class Output { captured, closed, broken_pipe, full_device };
  Program& with_output(Output output) {
    output_ = output;
    return *this;
  }

  // Standard input closed instead of given.
  Program& with_input_closed() {
    input_closed_ = true;
    return *this;
  }

  // Standard input is a pipe: `replies` first, then, once the program has read them, the
  // signal instead of a key.
  ProgramResult run_with_pipe_then_signal(const std::string& replies, int signal_number) {
    signal_ = signal_number;
    ProgramResult result = run_with_pipe(replies, "k");
    signal_ = 0;
    return result;
  }

  // Arguments after the program's name on its command line.
  Program& with_arguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    return *this;
  }

  // Standard input is a file holding `input`; the run must end by itself.
  ProgramResult run_with_file(const std::string& input) const {
    const int in = memfd_create("stdin", 0);
    write_all(in, input);
    lseek(in, 0, SEEK_SET);
    ProgramResult result = run(in, -1, "");
    result.unread_input = read_rest(in);
    close(in);
    return result;
  }

  // Standard input is a file holding `replies`; once the program has read them, `key` is
  // added to the file's end.
  ProgramResult run_with_file_then_key(const std::string& replies, const std::string& key) const {
    const int in = memfd_create("stdin", 0);
    write_all(in, replies);
    lseek(in, 0, SEEK_SET);
    ProgramResult result = run(in, in, key);
    result.unread_input = read_rest(in);
    close(in);
    return result;
  }

  // Standard input is a pipe: `replies` first, then, once the program has read them, `key`.
  // An empty key closes the pipe instead.
  ProgramResult run_with_pipe(const std::string& replies, const std::string& key) const {
    int ends[2];
    if (pipe(ends) != 0) {
      std::abort();
    }
    write_all(ends[1], replies);
    if (key.empty()) {
      close(ends[1]);
      ends[1] = -1;
    }
    ProgramResult result = run(ends[0], ends[1], key);
    if (ends[1] >= 0) {
      close(ends[1]);
    }
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    char block[256];
    for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;) {
      result.unread_input.append(block, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    return result;
  }

 private:
  static constexpr auto longest_run = std::chrono::seconds(20);

  // The program has taken what was written for it: the pipe is empty, or the file's shared
  // offset has reached its end.
  static bool input_taken(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      return lseek(fd, 0, SEEK_CUR) == st.st_size;
    }
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count == 0;
  }

  ProgramResult run(int in, int writer, const std::string& key) const {
    const int out = memfd_create("stdout", 0);
    const int err = memfd_create("stderr", 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_closed_) {
      posix_spawn_file_actions_addclose(&actions, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, in, 0);
    }
    int broken[2] = {-1, -1};
    switch (output_) {
      case Output::captured:
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        break;
      case Output::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
      case Output::broken_pipe:
        if (pipe(broken) != 0) {
          std::abort();
        }
        close(broken[0]);
        posix_spawn_file_actions_adddup2(&actions, broken[1], 1);
        break;
      case Output::full_device:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (writer >= 0 && writer != in) {
      posix_spawn_file_actions_addclose(&actions, writer);
    }
    std::vector<char*> env;
    for (const std::string& e : environment_) {
      env.push_back(const_cast<char*>(e.c_str()));
    }
    env.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(HYPOTROCHOID_BINARY)};
    for (const std::string& a : arguments_) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, HYPOTROCHOID_BINARY, &actions, nullptr, argv.data(), env.data()) != 0) {
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    if (broken[1] >= 0) {
      close(broken[1]);
    }

    const auto deadline = std::chrono::steady_clock::now() + longest_run;
    bool key_sent = writer < 0;
    int wait_status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &wait_status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      if (!key_sent && input_taken(writer == in ? in : writer)) {
        // Give the program time to reach the plot before the key comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (signal_ != 0) {
          kill(pid, signal_);
        } else if (writer == in) {
          const off_t position = lseek(in, 0, SEEK_CUR);
          lseek(in, 0, SEEK_END);
          write_all(in, key);
          lseek(in, position, SEEK_SET);
        } else {
          write_all(writer, key);
        }
        key_sent = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ProgramResult result;
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      result.status = -1;
    } else if (WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
      result.status = 128 + WTERMSIG(wait_status);
    }
    result.output = read_whole(out);
    result.error = read_whole(err);
    close(out);
    close(err);
    return result;
  }

  std::vector<std::string> environment_;
  std::vector<std::string> arguments_;
  Output output_ = Output::captured;
  bool input_closed_ = false;
  int signal_ = 0;
};

}  // namespace testing_support
