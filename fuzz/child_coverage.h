// Coverage from a forked child, handed back to the fuzzer. libFuzzer sees only the counters of
// its own process; a run that ends the process has to run in a child, whose counters would
// otherwise be lost with it, and the fuzzer would be blind to everything the run reached.
#pragma once

namespace fuzzing {

// Once, in the fuzzer's process, before any child: room shared with the children.
void prepare_child_coverage();
// In the child, as it ends: its counters into the shared room.
void send_child_coverage() noexcept;
// In the fuzzer's process once the child has ended: the counters it sent, if it sent any,
// become the fuzzer's.
void receive_child_coverage();

}  // namespace fuzzing
