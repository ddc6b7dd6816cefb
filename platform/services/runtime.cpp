#include "platform/services/runtime.h"

#include <string>

#include "platform/machine/machine.h"

namespace runtime {
namespace {

const char* fault_text(fpu::Fault fault) {
  switch (fault) {
    case fpu::Fault::invalid:
      return "invalid\r\n";
    case fpu::Fault::divide_by_zero:
      return "divide by 0\r\n";
    case fpu::Fault::overflow:
      return "overflow\r\n";
  }
  return "";
}

// One operation may raise several; invalid is reported before division by zero, and division
// by zero before overflow.
[[noreturn]] void end_on_fault_in(std::uint16_t flags) {
  if (flags & fpu::invalid_flag) {
    end_on_fault(fpu::Fault::invalid);
  }
  if (flags & fpu::divide_by_zero_flag) {
    end_on_fault(fpu::Fault::divide_by_zero);
  }
  end_on_fault(fpu::Fault::overflow);
}

}  // namespace

void end_on_fault(fpu::Fault fault) {
  const int number = static_cast<int>(fault);
  std::string report = "\r\nrun-time error M61";
  report += static_cast<char>('0' + number / 10);
  report += static_cast<char>('0' + number % 10);
  report += ": MATH\r\n- floating-point error: ";
  report += fault_text(fault);
  host::Machine& machine = host::machine();
  machine.console().output().report(report);
  machine.power_off(128 + number, report);
}

// A break comes before anything the arithmetic raised. Between two service calls the plotter's
// arithmetic raises at most one kind of fault; lost angles come before it, and a failed
// conversion after whatever the work before it raised.
void settle_pending() {
  if (host::first_break() != 0) {
    host::machine().end_on_break();
  }
  const fpu::Pending pending = fpu::take_pending();
  host::StandardOutput& console = host::machine().console().output();
  // In the order of the calls: the cosine's report, then the sine's.
  for (std::uint32_t n = 0; n < pending.lost_angles; ++n) {
    console.report("cos: TLOSS error\r\n");
    console.report("sin: TLOSS error\r\n");
  }
  if (pending.flags == 0) {
    return;
  }
  // A conversion raises only invalid, so any other flag came from the work before it.
  if (pending.failed_conversions > 0 &&
      (pending.flags & (fpu::divide_by_zero_flag | fpu::overflow_flag))) {
    end_on_fault_in(pending.flags & ~fpu::invalid_flag);
  }
  end_on_fault_in(pending.flags);
}

}  // namespace runtime
