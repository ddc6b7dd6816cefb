#include "platform/services/console.h"

#include <cassert>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/machine/number_reader.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics_state.h"
#include "platform/services/runtime.h"

namespace pc {

int printf(const char* format) {
  return printf(format, "");
}

int printf(const char* format, const char* argument) {
  runtime::settle();
  host::StandardOutput& console = host::machine().console().output();
  std::size_t written = 0;
  const auto put = [&](std::string_view text) {
    console.print(text);
    written += text.size();
  };
  const char* run = format;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == '%')) {
      put(std::string_view{run, static_cast<std::size_t>(p - run)});
      put(p[1] == 's' ? std::string_view{argument} : std::string_view{"%"});
      run = p + 2;
      ++p;
    }
  }
  put(run);
  console.end_print();
  return static_cast<int>(written);
}

int scanf(const char* format, float* value) {
  runtime::settle();
  // The question stands on the screen as the reply is awaited.
  host::machine().recording().held_moment();
  assert(std::strcmp(format, "%f") == 0);
  (void)format;
  const host::NumberText number = host::read_number_text(host::machine().console().input());
  switch (number.outcome) {
    case host::NumberText::Outcome::input_ended:
      return -1;
    case host::NumberText::Outcome::no_number:
      return 0;
    case host::NumberText::Outcome::number:
      break;
  }
  const double converted = std::strtod(number.text.data(), nullptr);
  if (converted >= DBL_MAX || converted <= -DBL_MAX) {
    // At or beyond the largest double the reader gives an infinity, without a fault.
    *value = converted > 0 ? std::numeric_limits<float>::infinity()
                           : -std::numeric_limits<float>::infinity();
  } else {
    // The conversion's own work must not leave flags for the plot's checks to find.
    fpu::reset();
    // Too large for a single is the overflow fault, settled as the next service starts.
    *value = fpu::store_single(converted);
  }
  return 1;
}

int kbhit() {
  runtime::settle();
  host::Machine& machine = host::machine();
  machine.recording().key_tested(graphics_state().dots());
  // Flat out, the key test asks no clock: it runs after every batch.
  if (machine.pace().limited()) {
    if (const auto due = machine.pace().due(graphics_state().dots())) {
      machine.console().wait_for_key(*due);
    }
  }
  return machine.console().key_waiting() ? 255 : 0;
}

void exit(int status) {
  host::machine().power_off(status);
}

}  // namespace pc
