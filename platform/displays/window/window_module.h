// The seam between the program and its window module, hypotrochoid-window.so: the module is
// loaded only when a window is to open, so a run on the terminal or on none maps no window
// library at all.
//
// The module exports one C function that makes the window display. The program and its module
// are built together, by the same compiler, so the Display they share (its virtual functions,
// the Screen and DisplayStreams they are handed, plain data the module reads through inline
// functions only) is laid out the same on both sides; a module from another build is not
// supported. No object of the C++ library crosses: the reason is a C string, and the display is
// made and, through its virtual destructor, deleted by the module's own code. So the program may
// link its C++ library statically (which saves it start-up time) while the module uses the
// shared one.
#pragma once

#include <cstddef>

#include "platform/displays/display.h"

namespace host {

// The module's entry point: makes the window display, hidden until a graphics mode is set; null
// when no window can be had, with the line that says why in `why_not` (`why_not_size` bytes,
// always ended with a NUL). The caller owns the display. Only the module defines it; the
// program finds it with dlsym.
extern "C" Display* hypotrochoid_open_window(const DisplayStreams* streams, char* why_not,
                                             std::size_t why_not_size);
inline constexpr const char* window_module_entry = "hypotrochoid_open_window";
using OpenWindowModule = decltype(&hypotrochoid_open_window);
// Room for the reason: a line of SDL's words and a path or two.
inline constexpr std::size_t window_module_reason_size = 1024;

}  // namespace host
