// Runs the built program as a user's script would: standard input from a file or a pipe,
// standard output and error captured, the exit status (128 + the signal after a signal).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

  // Arguments after the program's name on its command line.
  Program& with_arguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    return *this;
  }

  // The program run as another user, as `setpriv` starts it: that user's own group, no others.
  Program& as_user(uid_t uid, gid_t gid) {
    user_ = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
             "--clear-groups", "--"};
    return *this;
  }

  // A copy of the program run instead of the built one (one the test placed, say).
  Program& with_executable(std::string path) {
    executable_ = std::move(path);
    return *this;
  }

  // Signals that the program starts with ignored, as `nohup` or a shell's `trap '' SIGNAL`
  // leaves them: it is started through a shell that ignores them.
  Program& with_signals_ignored(const std::vector<int>& signals) {
    std::string traps = "trap ''";
    for (const int signal_number : signals) {
      traps += " " + std::to_string(signal_number);
    }
    shell_setup_.push_back(traps);
    return *this;
  }

  // A limit on the size of the files the program writes, in the shell's blocks of 512 bytes.
  Program& with_file_size_limit(int blocks) {
    shell_setup_.push_back("ulimit -f " + std::to_string(blocks));
    return *this;
  }

  // Signals sent one after another go one at a time: each once the program has taken the one
  // before (or has ended).
  Program& with_signals_one_at_a_time() {
    one_signal_at_a_time_ = true;
    return *this;
  }

  // Signal `index` of those sent back to back comes `pause` after the one before it (a stop,
  // then the continue, say).
  Program& with_pause_before_signal(std::size_t index, std::chrono::milliseconds pause) {
    if (signal_pauses_.size() <= index) {
      signal_pauses_.resize(index + 1);
    }
    signal_pauses_[index] = pause;
    return *this;
  }

  // How long a run may take before it is killed (its status then -1).
  Program& with_time_limit(std::chrono::milliseconds limit) {
    time_limit_ = limit;
    return *this;
  }

  // The key or signals come once the plot has begun: once the program has cleared the screen
  // of its questions, which it shows by writing the screenshot `path`, set here for it.
  Program& once_plotting(const std::string& path) {
    environment_.push_back("HYPOTROCHOID_SCREENSHOT=" + path);
    plot_started_file_ = path;
    return *this;
  }

  // The key or signals come once the program has written `text` on standard error.
  Program& once_said(std::string text) {
    said_first_ = std::move(text);
    return *this;
  }

  // The replies come through the pipe a byte at a time, `gap` apart, as from a slow writer.
  Program& with_replies_a_byte_at_a_time(std::chrono::milliseconds gap) {
    byte_gap_ = gap;
    return *this;
  }

  // Standard input is a pipe: `replies` first, then, once the program has read them, the
  // signal instead of a key.
  ProgramResult run_with_pipe_then_signal(const std::string& replies, int signal_number) {
    return run_with_pipe_then_signals(replies, {signal_number});
  }

  // As above with several signals, back to back.
  ProgramResult run_with_pipe_then_signals(const std::string& replies, std::vector<int> signals) {
    signals_ = std::move(signals);
    ProgramResult result = run_with_pipe(replies, "k");
    signals_.clear();
    return result;
  }

  // The signals, then, a moment later, `key`: for runs that go on after a signal (one that is
  // ignored, say).
  ProgramResult run_with_pipe_signals_then_key(const std::string& replies, std::vector<int> signals,
                                               const std::string& key) {
    signals_ = std::move(signals);
    key_after_signals_ = true;
    ProgramResult result = run_with_pipe(replies, key);
    signals_.clear();
    key_after_signals_ = false;
    return result;
  }

  // Standard input is a pipe holding `replies`, left open; the signal comes `after` the
  // program starts, whatever it is doing then.
  ProgramResult run_with_pipe_and_signal_after(const std::string& replies,
                                               std::chrono::milliseconds after, int signal_number) {
    signal_after_start_ = std::make_pair(after, signal_number);
    ProgramResult result = run_with_pipe(replies, "k");
    signal_after_start_.reset();
    return result;
  }

  // Standard input is a file holding `input`; the run must end by itself.
  ProgramResult run_with_file(const std::string& input) const {
    const int in = memfd_create("stdin", 0);
    write_all(in, input);
    lseek(in, 0, SEEK_SET);
    ProgramResult result = run(in, -1, "", "");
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
    ProgramResult result = run(in, in, "", key);
    result.unread_input = read_rest(in);
    close(in);
    return result;
  }

  // Standard input is a pipe: `replies` first, then, once the program has read them, `key`.
  // An empty key closes the pipe instead (once the replies are written, when they go a byte at
  // a time).
  ProgramResult run_with_pipe(const std::string& replies, const std::string& key) const {
    int ends[2];
    if (pipe(ends) != 0) {
      std::abort();
    }
    std::string to_write;
    if (byte_gap_) {
      to_write = replies;
    } else {
      write_all(ends[1], replies);
    }
    if (key.empty() && !byte_gap_) {
      close(ends[1]);
      ends[1] = -1;
    }
    // Closed once the last byte is written.
    const bool close_after_replies = key.empty() && byte_gap_;
    ProgramResult result = run(ends[0], ends[1], to_write, key, close_after_replies);
    if (ends[1] >= 0 && !close_after_replies) {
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
  using Clock = std::chrono::steady_clock;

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

  // What the program has written to `fd` so far, read without moving the offset it writes at.
  static std::string written_so_far(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t n; (n = pread(fd, block, sizeof block, static_cast<off_t>(text.size()))) > 0;) {
      text.append(block, static_cast<std::size_t>(n));
    }
    return text;
  }

  // A break with SIGQUIT's default action would leave a core file behind.
  static void no_core_files() {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
  }

  std::vector<std::string> command_line() const {
    std::vector<std::string> line = user_;
    if (!shell_setup_.empty()) {
      std::string script;
      for (const std::string& step : shell_setup_) {
        script += step + "; ";
      }
      line.insert(line.end(), {"/bin/sh", "-c", script + "exec \"$0\" \"$@\""});
    }
    line.push_back(executable_);
    line.insert(line.end(), arguments_.begin(), arguments_.end());
    return line;
  }

  // Runs the program; `replies_left` are written a byte at a time, then, once the program has
  // taken everything, come the signals and the key.
  ProgramResult run(int in, int writer, std::string replies_left, const std::string& key,
                    bool close_after_replies = false) const {
    no_core_files();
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
    const std::vector<std::string> line = command_line();
    std::vector<char*> argv;
    for (const std::string& a : line) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    if (broken[1] >= 0) {
      close(broken[1]);
    }

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + time_limit_;
    // A signal at a set time comes instead of the key.
    bool key_sent = writer < 0 || signal_after_start_.has_value();
    bool signal_sent = !signal_after_start_;
    Clock::time_point next_byte = start;
    int wait_status = 0;
    bool ended = false;
    while (Clock::now() < deadline) {
      if (waitpid(pid, &wait_status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      if (!signal_sent && Clock::now() >= start + signal_after_start_->first) {
        kill(pid, signal_after_start_->second);
        signal_sent = true;
      }
      if (!replies_left.empty()) {
        if (Clock::now() >= next_byte) {
          write_all(writer, replies_left.substr(0, 1));
          replies_left.erase(0, 1);
          next_byte = Clock::now() + *byte_gap_;
          if (replies_left.empty() && close_after_replies) {
            close(writer);
            key_sent = true;
          }
        }
      } else if (!key_sent && input_taken(writer == in ? in : writer)) {
        if (!said_first_.empty()) {
          if (written_so_far(err).find(said_first_) == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;  // not said yet
          }
        } else if (!plot_started_file_.empty()) {
          if (access(plot_started_file_.c_str(), F_OK) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;  // the plot has not begun yet
          }
        } else {
          // Give the program time to reach the plot before the key comes.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (std::size_t i = 0; i < signals_.size(); ++i) {
          if (i > 0 && one_signal_at_a_time_) {
            wait_until_taken(pid, signals_[i - 1]);
          }
          if (i < signal_pauses_.size()) {
            std::this_thread::sleep_for(signal_pauses_[i]);
          }
          kill(pid, signals_[i]);
        }
        if (signals_.empty() || key_after_signals_) {
          if (!signals_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          send_key(in, writer, key);
        }
        key_sent = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

  // Until the process has no `signal_number` pending, as the system shows it, or has gone.
  static void wait_until_taken(pid_t pid, int signal_number) {
    const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      std::FILE* status = std::fopen(status_path.c_str(), "r");
      if (status == nullptr) {
        return;
      }
      bool pending = false;
      char line[256];
      while (std::fgets(line, sizeof line, status) != nullptr) {
        const std::string text = line;
        if (text.rfind("SigPnd:", 0) == 0 || text.rfind("ShdPnd:", 0) == 0) {
          const unsigned long long bits = std::strtoull(text.c_str() + 7, nullptr, 16);
          pending |= ((bits >> (signal_number - 1)) & 1) != 0;
        }
        // A process that has ended and not yet been waited for takes nothing more.
        if (text.rfind("State:", 0) == 0 && text.find('Z') != std::string::npos) {
          std::fclose(status);
          return;
        }
      }
      std::fclose(status);
      if (!pending) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  static void send_key(int in, int writer, const std::string& key) {
    if (writer == in) {
      const off_t position = lseek(in, 0, SEEK_CUR);
      lseek(in, 0, SEEK_END);
      write_all(in, key);
      lseek(in, position, SEEK_SET);
    } else if (!key.empty()) {
      write_all(writer, key);
    }
  }

 private:
  std::vector<std::string> environment_;
  std::vector<std::string> arguments_;
  std::vector<std::string> user_;  // what starts the program as another user, if one is asked
  std::string executable_ = HYPOTROCHOID_BINARY;
  Output output_ = Output::captured;
  bool input_closed_ = false;
  std::vector<std::string> shell_setup_;  // run by a shell that then becomes the program
  bool one_signal_at_a_time_ = false;
  std::chrono::milliseconds time_limit_{20'000};
  std::optional<std::chrono::milliseconds> byte_gap_;
  std::vector<int> signals_;
  std::vector<std::chrono::milliseconds> signal_pauses_;
  bool key_after_signals_ = false;
  std::optional<std::pair<std::chrono::milliseconds, int>> signal_after_start_;
  std::string plot_started_file_;
  std::string said_first_;
};

}  // namespace testing_support
