/*
 * Forks a child to run a function, polls until it ends or its time runs out, and reports how it
 * ended. Coverage is prepared before the fork and received only once the child has ended by
 * itself, so a child killed at the limit hands none over. A failed fork or wait aborts the calling
 * process instead of returning an outcome.
 */
#include "fuzz/forked_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "fuzz/child_coverage.h"

namespace fuzzing {
namespace {

constexpr int body_returned = 125;

}  // namespace

std::string ChildEnd::described() const {
  switch (how) {
    case How::exited:
      return "exited with status " + std::to_string(number);
    case How::signalled:
      return "was killed by signal " + std::to_string(number);
    case How::timed_out:
      return "did not end within the time limit (a hang)";
  }
  return "";
}

ChildEnd run_in_child(const std::function<void()>& body, std::chrono::milliseconds limit) {
  prepare_child_coverage();
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::abort();
  }
  if (child == 0) {
    body();
    _exit(body_returned);
  }
  // A run takes milliseconds; polling with a short sleep costs little and needs no signal
  // handling in the fuzzer's process.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      receive_child_coverage();
      if (WIFSIGNALED(status)) {
        return {ChildEnd::How::signalled, WTERMSIG(status)};
      }
      return {ChildEnd::How::exited, WEXITSTATUS(status)};
    }
    if (ended < 0) {
      std::perror("waitpid");
      std::abort();
    }
    // Tested after waitpid, so a child already found ended is reported by its own status even past
    // the deadline.
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // Waits without WNOHANG to reap the killed child; otherwise each hang would leave a zombie
      // behind.
      waitpid(child, &status, 0);
      return {ChildEnd::How::timed_out, 0};
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

}  // namespace fuzzing
