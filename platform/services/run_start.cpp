#include "platform/services/run_start.h"

#include <utility>

#include "platform/machine/machine.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics_state.h"

namespace runtime {
namespace {

void start_services() {
  pc::graphics_state() = pc::GraphicsState{};
  fpu::reset();  // round to nearest, every fault masked and recorded, for the whole run
}

}  // namespace

void start_run(const host::Settings& settings, const host::StandardStreams& streams) {
  host::machine().power_on(settings, streams);
  start_services();
}

void start_run(const host::Settings& settings, std::unique_ptr<host::Display> display,
               const host::StandardStreams& streams) {
  host::machine().power_on(settings, std::move(display), streams);
  start_services();
}

}  // namespace runtime
