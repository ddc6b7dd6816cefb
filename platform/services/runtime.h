// The run-time's side of the arithmetic and of breaks: at the entry to every service it settles
// what has happened since the last one, before anything the program does next can be seen: a
// break ends the program; otherwise the reports of lost angles, then the fault, which ends it.
#pragma once

#include "platform/services/fpu.h"
#include "platform/system/first_break.h"

namespace runtime {

void settle_pending();

inline void settle() {
  if (fpu::pending() || host::first_break() != 0) [[unlikely]] {
    settle_pending();
  }
}

// Reports the fault on standard error and ends the program with its status.
[[noreturn]] void end_on_fault(fpu::Fault fault);

}  // namespace runtime
