#include "platform/fpu.h"

#include <string>

#include "platform/console.h"
#include "platform/machine.h"

namespace fpu {
namespace {

// All six exceptions masked, 64-bit significands, rounding to nearest.
constexpr std::uint16_t start_control_word = 0x037F;

const char* fault_text(Fault fault) {
  switch (fault) {
    case Fault::invalid:
      return "invalid\r\n";
    case Fault::divide_by_zero:
      return "divide by 0\r\n";
    case Fault::overflow:
      return "overflow\r\n";
  }
  return "";
}

}  // namespace

void reset() {
  const std::uint16_t control = start_control_word;
  asm volatile("fldcw %0\n\tfnclex" : : "m"(control));
  detail::owed = detail::Owed{};
}

void raise(Fault fault) {
  const int number = static_cast<int>(fault);
  std::string report = "\r\nrun-time error M61";
  report += static_cast<char>('0' + number / 10);
  report += static_cast<char>('0' + number % 10);
  report += ": MATH\r\n- floating-point error: ";
  report += fault_text(fault);
  host::machine().fault_report = report;
  host::machine().console.report(report);
  pc::exit(128 + number);
}

namespace detail {

// One operation may raise several; invalid is reported before division by zero, and division
// by zero before overflow.
void raise_from_flags(std::uint16_t status) {
  if (status & invalid_flag) {
    raise(Fault::invalid);
  }
  if (status & divide_by_zero_flag) {
    raise(Fault::divide_by_zero);
  }
  raise(Fault::overflow);
}

void settle(std::uint16_t status) {
  host::Console& console = host::machine().console;
  // In the order of the calls: every cosine, then every sine.
  for (std::uint32_t n = 0; n < owed.lost_angles; ++n) {
    console.report("cos: TLOSS error\r\n");
  }
  for (std::uint32_t n = 0; n < owed.lost_angles; ++n) {
    console.report("sin: TLOSS error\r\n");
  }
  const bool converted = owed.failed_conversions > 0;
  owed = Owed{};
  if ((status & fault_flags) == 0) {
    return;
  }
  // A conversion raises only invalid, so any other flag came from the work before it.
  if (converted && (status & (divide_by_zero_flag | overflow_flag))) {
    raise_from_flags(status & ~invalid_flag);
  }
  raise_from_flags(status);
}

}  // namespace detail

}  // namespace fpu
