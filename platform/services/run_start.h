// The start of a run, as the run-time's start-up makes it: the machine powered on, the graphics
// library's state and the floating-point unit as a program finds them.
#pragma once

#include <memory>

#include "platform/machine/console/standard_streams.h"
#include "platform/machine/settings.h"

namespace host {
class Display;
}

namespace runtime {

void start_run(const host::Settings& settings, const host::StandardStreams& streams = {});
// With a display already made, as tests do.
void start_run(const host::Settings& settings, std::unique_ptr<host::Display> display,
               const host::StandardStreams& streams = {});

}  // namespace runtime
