// The program as it runs on an adapter whose best mode is 14, for the whole-screen tests: no
// adapter of the settings accepts 14 first, so this start-up sets it itself and then runs the
// driver's remaining steps and the plotter, with the host's settings (key, screenshot) as the
// program has them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/settings.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics.h"
#include "platform/services/run_start.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"

int main() {
  host::Settings settings;
  std::string error;
  if (!host::read_settings([](const char* name) { return std::getenv(name); }, settings, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  runtime::start_run(settings);
  if (pc::_setvideomode(pc::_HRES16COLOR) == 0) {
    std::fprintf(stderr, "mode 14 was not accepted\n");
    return 2;
  }
  take_up_video_mode();
  draw_hypotrochoid();
  pc::_clearscreen(pc::_GCLEARSCREEN);
  pc::_setvideomode(pc::_DEFAULTMODE);
  pc::exit(0);
}
