// The run-time's start-up: sets up the PC from the host's settings, then runs the program.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/settings.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"

int main(int argc, char* argv[]) {
  host::Settings settings;
  std::string error;
  if (!host::read_settings([](const char* name) { return std::getenv(name); }, settings, error)) {
    error += '\n';
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, error.data(), error.size());
    return 2;
  }
  host::power_on(settings);
  fpu::reset();  // round to nearest, every fault masked and recorded, for the whole run
  // The entry routine's result is whatever restoring the start-up mode gave back, which means
  // nothing as a status: a run that returns normally ends with 0.
  program_main(argc, argv);
  pc::exit(0);
}
