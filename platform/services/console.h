// The console and keyboard services: the run-time's formatted output and input, the key test
// and exit, under their published names, over the host's standard streams.
#pragma once

#include <cstdint>

// Like the graphics services, each of these first ends the program with any floating-point
// fault the arithmetic has raised since the last service call.
namespace pc {

// Writes `format` to standard output: characters as they stand, "%%" as "%", and "%s" replaced
// by `argument`. When standard output is a character device the output is written out before
// the call returns; otherwise it waits in the buffer until the buffer is full or the program
// ends.
int printf(const char* format);
int printf(const char* format, const char* argument);

// Reads one number for the conversion "%f" into a single-precision variable: 1 when stored,
// 0 when the input holds no number there, -1 when input ends before any number.
int scanf(const char* format, float* value);

// 255 when a key waits, else 0; never waits and leaves the key unread.
int kbhit();

// Writes out all buffered output and ends the process with the low 8 bits of `status`. The
// video mode stays as it is.
[[noreturn]] void exit(int status);

}  // namespace pc

// The program's entry routine, which the run-time's start-up calls with the command line and
// whose result it hands to `exit`.
std::int16_t program_main(int argc, char* argv[]);
