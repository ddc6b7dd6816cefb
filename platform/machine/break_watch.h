// The watch over a break's end. Once a break is recorded, the program's flow ends the run at its
// next service call; however late that comes (a busy machine, a stop in between), the picture
// is still saved. Only a run stuck for about a second of its own time (held up in a window
// system, say) is ended by the watch, without the screenshot, with a line that says so.
#pragma once

#include <string>

namespace host {

class RunEnd;

// Makes the watch's timer and the handler of its signal; `run_end` ends a stuck run. Without
// timers (the web page's) there is no watch.
void make_break_watch(RunEnd& run_end);
// The watch's signal, held off with the breaks; 0 before the watch is made.
int break_watch_signal() noexcept;

// Starts looking, as a break is recorded; false when there is no watch. Safe in a signal
// handler.
bool start_break_watch() noexcept;

// The program's flow is on its way out after a break: the watch starts its second again.
void note_break_progress() noexcept;

// What a run stuck on its break says on standard error (`error`), if `picture_owed` says that
// the break still owes a picture: an empty line for none.
void set_stuck_break_line(int error, std::string line, bool (*picture_owed)());

}  // namespace host
