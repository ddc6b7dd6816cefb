// The first break: the signal that is ending the program, as its handler records it. Calls that
// a signal cuts short (reads, writes, waits) are not taken up again once one is recorded, so that
// the program reaches its end at once; later breaks change nothing.
#pragma once

#include <atomic>

namespace host {

namespace first_break_detail {
// Lock-free, so that a signal handler on any thread may record it.
static_assert(std::atomic<int>::is_always_lock_free);
inline std::atomic<int> signal_number{0};
}  // namespace first_break_detail

// The first break's signal, or 0 while there has been none.
inline int first_break() noexcept {
  return first_break_detail::signal_number.load(std::memory_order_relaxed);
}

// Records a break; false when one was recorded before, which then stands. Safe in a signal
// handler.
inline bool record_break(int signal_number) noexcept {
  int none = 0;
  return first_break_detail::signal_number.compare_exchange_strong(none, signal_number);
}

}  // namespace host
