// The pace's wait: sleeps until a deadline, but no longer than it takes a key to come (or input
// to arrive) or a break; meanwhile the display follows what happens to it.
#pragma once

#include <chrono>

namespace host {

class Keyboard;
class Monitor;

void wait_for_key(Keyboard& keyboard, Monitor& monitor,
                  std::chrono::steady_clock::time_point deadline);

}  // namespace host
