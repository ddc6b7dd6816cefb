// The run-time's side of the arithmetic: at the entry to every service it settles what the
// floating-point model has raised since the last one, before anything the program does next
// can be seen: the reports of lost angles, then the fault, which ends the program.
#pragma once

#include "platform/services/fpu.h"

namespace runtime {

void settle_pending();

inline void settle() {
  if (fpu::pending()) [[unlikely]] {
    settle_pending();
  }
}

// Reports the fault on standard error and ends the program with its status.
[[noreturn]] void raise(fpu::Fault fault);

}  // namespace runtime
