// A run in a forked child process, for code that ends its process: waited for with a time
// limit, killed when it is exceeded, its coverage handed back to the fuzzer.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace fuzzing {

struct ChildEnd {
  enum class How { exited, signalled, timed_out };
  How how = How::exited;
  int number = 0;  // the exit status or the signal

  bool exited_with(int status) const { return how == How::exited && number == status; }
  std::string described() const;
};

// Runs `body` in a child, which must end its process itself (with a call that ends it) and,
// just before, call send_child_coverage(). A body that returns instead ends the child with
// status 125 (the status a shell gives for a failure of its own).
ChildEnd run_in_child(const std::function<void()>& body, std::chrono::milliseconds limit);

}  // namespace fuzzing
