#include "fuzz/child_coverage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The linker's bounds of the coverage counters of every instrumented module (libFuzzer's own
// instrumentation puts them in this section).
extern "C" __attribute__((weak, visibility("hidden"))) std::uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak, visibility("hidden"))) std::uint8_t __stop___sancov_cntrs[];

namespace fuzzing {
namespace {

// A mark that the child has sent its counters, then the counters.
std::uint8_t* shared = nullptr;

std::size_t counter_count() {
  return static_cast<std::size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}

}  // namespace

void prepare_child_coverage() {
  if (shared != nullptr || __start___sancov_cntrs == nullptr) {
    return;
  }
  void* room =
      mmap(nullptr, 1 + counter_count(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) {
    std::perror("shared coverage counters");
    std::abort();
  }
  shared = static_cast<std::uint8_t*>(room);
}

void send_child_coverage() noexcept {
  if (shared == nullptr) {
    return;
  }
  std::memcpy(shared + 1, __start___sancov_cntrs, counter_count());
  shared[0] = 1;
}

void receive_child_coverage() {
  if (shared == nullptr || shared[0] == 0) {
    return;
  }
  // The child began with the fuzzer's counts and only added to them.
  std::memcpy(__start___sancov_cntrs, shared + 1, counter_count());
  shared[0] = 0;
}

}  // namespace fuzzing
