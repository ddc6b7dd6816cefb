#include "platform/machine/breaks.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "platform/system/first_break.h"
#include "platform/system/terminal.h"

namespace host {
namespace {

constexpr int break_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Raised by the program's own faults (or sent): whatever handled them before handles them
// again once the terminal is given back, so that a sanitizer's report or a core file is kept.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Ignored, as they end nothing the program is not told of anyway: a stream whose reader has
// gone loses its output, and a file that has reached the size limit (a screenshot is then
// reported as not written); the program goes on.
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};
// Signals whose default action is to go on, or that cannot be caught.
constexpr int harmless_signals[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGKILL, SIGSTOP};

// The watch over a break's end looks this often whether the program's flow has moved on. The
// flow is stuck when it has not for a second: a second of the processor's time spent getting
// nowhere (spinning in a library), or a second of looks that the process was there to take,
// nearly idle meanwhile (waiting on something that does not come). A busy machine or a stop
// only slows the flow down: its looks come late, and it still uses the processor when it can.
constexpr long watch_interval_nanoseconds = 50'000'000;
constexpr int looks_until_stuck = 20;
constexpr long long stuck_busy_nanoseconds = 1'000'000'000;
constexpr long long idle_nanoseconds = 20'000'000;

// What the handlers reach: the terminal to put back, the files to remove, the watch, and what a
// stuck run says.
Terminal* break_terminal = nullptr;
void (*remove_unfinished_files)() noexcept = nullptr;
timer_t watch_timer{};
bool watch_timer_made = false;
int watch_signal = 0;
std::atomic<unsigned> break_progress{0};
unsigned progress_seen = 0;
int looks_without_progress = 0;
long long processor_at_progress = 0;
long long last_look = 0;
int stuck_line_fd = -1;
std::string stuck_line;
bool (*stuck_picture_owed)() = nullptr;
struct sigaction fault_previous[NSIG] = {};
// The thread the program runs on: the one whose read or wait a break must cut short.
pthread_t program_thread{};

bool among(int signal_number, const int* first, const int* last) {
  for (; first != last; ++first) {
    if (*first == signal_number) {
      return true;
    }
  }
  return false;
}

template <std::size_t N>
bool among(int signal_number, const int (&set)[N]) {
  return among(signal_number, set, set + N);
}

sigset_t breaks_and_stops() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : break_signals) {
    sigaddset(&set, signal_number);
  }
  for (const int signal_number : stop_signals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

void remove_unfinished() noexcept {
  if (remove_unfinished_files != nullptr) {
    remove_unfinished_files();
  }
}

void give_back_terminal() noexcept {
  if (break_terminal != nullptr) {
    break_terminal->give_back();
  }
}

// The program's flow has not ended the break and is getting nowhere: it ends here, without
// the screenshot, saying so.
[[noreturn]] void end_stuck_break() noexcept {
  remove_unfinished();
  give_back_terminal();
  if (!stuck_line.empty() && stuck_picture_owed != nullptr && stuck_picture_owed()) {
    write_briefly(stuck_line_fd, stuck_line);
  }
  end_as_signal(first_break());
}

void on_fatal(int signal_number) {
  if (first_break() != 0) {
    return;  // a break is ending the run already, with its own status
  }
  remove_unfinished();
  give_back_terminal();
  end_as_signal(signal_number);
}

long long nanoseconds_of(clockid_t clock) noexcept {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The processor time the process has used so far. Safe in a signal handler.
long long processor_nanoseconds() noexcept {
  return nanoseconds_of(CLOCK_PROCESS_CPUTIME_ID);
}

// Whether this look comes well after the one before: the process was not there to take the
// looks between (stopped, or kept off the processor). Safe in a signal handler.
bool look_is_late() noexcept {
  const long long now = nanoseconds_of(CLOCK_MONOTONIC);
  const bool late = now - last_look > watch_interval_nanoseconds * 3 / 2;
  last_look = now;
  return late;
}

// A look of the watch. A look that comes late, after the process was stopped or kept off the
// processor, does not count: the flow had no time to move on.
void on_watch(int signal_number, siginfo_t* info, void* /*context*/) {
  if (info->si_code != SI_TIMER) {
    on_fatal(signal_number);  // the watch's signal, sent by someone else
    return;
  }
  if (first_break() == 0) {
    return;
  }
  const int saved_errno = errno;
  const bool late = look_is_late();
  const unsigned progress = break_progress.load(std::memory_order_relaxed);
  const long long processor = processor_nanoseconds();
  if (progress != progress_seen) {
    progress_seen = progress;
    looks_without_progress = 0;
    processor_at_progress = processor;
  } else {
    const long long busy = processor - processor_at_progress;
    looks_without_progress += late ? 0 : 1;
    if (busy >= stuck_busy_nanoseconds ||
        (looks_without_progress >= looks_until_stuck && busy < idle_nanoseconds)) {
      end_stuck_break();
    }
  }
  errno = saved_errno;
}

bool start_watch() noexcept {
  if (!watch_timer_made) {
    return false;
  }
  progress_seen = break_progress.load(std::memory_order_relaxed);
  looks_without_progress = 0;
  processor_at_progress = processor_nanoseconds();
  last_look = nanoseconds_of(CLOCK_MONOTONIC);
  itimerspec looks{};
  looks.it_value.tv_nsec = watch_interval_nanoseconds;
  looks.it_interval.tv_nsec = watch_interval_nanoseconds;
  return timer_settime(watch_timer, 0, &looks, nullptr) == 0;
}

// The first break is recorded and the terminal put back at once; the rest is the program's
// flow's to do. Later breaks change nothing.
void begin_break(int signal_number) noexcept {
  if (record_break(signal_number)) {
    give_back_terminal();
    if (!start_watch()) {
      remove_unfinished();
      end_as_signal(signal_number);
    }
  }
}

void on_break(int signal_number) {
  const int saved_errno = errno;
  begin_break(signal_number);
  // Taken by a thread of a library's (a window system's, say): the program's own thread gets it
  // too, and finds the break recorded, so that what it waits in is cut short.
  if (!pthread_equal(pthread_self(), program_thread)) {
    pthread_kill(program_thread, signal_number);
  }
  errno = saved_errno;
}

// Ctrl+Z, or a read or a change of the terminal from the background: the terminal goes back to
// the shell as it was found while the program is stopped; when it is continued in the
// foreground, the modes and the picture come back. A program that a break is ending is not
// stopped.
void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (first_break() != 0) {
    return;
  }
  if (break_terminal != nullptr) {
    break_terminal->suspend();
  }
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &mine);
  take_signal_now(signal_number);
  // Continued: in the background (`bg`, or `kill %1` continuing it to end) the terminal stays
  // the shell's; breaks that came meanwhile are taken once this returns.
  sigaction(signal_number, &mine, nullptr);
  if (break_terminal != nullptr) {
    break_terminal->take_back();
  }
  errno = saved_errno;
}

// A fault of the program's: the terminal back, then whatever handled it before.
void on_fault(int signal_number, siginfo_t* info, void* /*context*/) {
  remove_unfinished();
  give_back_terminal();
  sigaction(signal_number, &fault_previous[signal_number], nullptr);
  // A fault raised by an instruction is raised again when it runs again; a sent one is sent
  // again.
  if (info == nullptr || info->si_code <= 0 || signal_number == SIGABRT) {
    take_signal_now(signal_number);
  }
}

bool ignored_at_start(int signal_number) {
  struct sigaction previous {};
  return sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

void install(int signal_number, void (*handler)(int), int flags) {
  if (ignored_at_start(signal_number)) {
    return;  // ignored by whoever started the program (nohup, a shell without job control)
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No break, and no stop, interrupts a handler.
  action.sa_mask = breaks_and_stops();
  sigaction(signal_number, &action, nullptr);
}

void install_fault(int signal_number) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN ||
      previous.sa_sigaction == on_fault) {
    return;
  }
  fault_previous[signal_number] = previous;
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Every other signal whose default action ends the process, while it has that action: one
// ignored at start stays ignored, and one that a library handles (a fuzzer's timer, say) keeps
// its handler.
void install_fatal(int signal_number) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 ||
      (previous.sa_handler != SIG_DFL && previous.sa_handler != on_fatal)) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_fatal;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void make_watch() {
  if (watch_timer_made) {
    return;
  }
  // A real-time signal, which comes after SIGCONT's when both are pending, and which no one
  // sends by mistake.
  watch_signal = SIGRTMIN;
  struct sigaction action {};
  action.sa_sigaction = on_watch;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_mask = breaks_and_stops();
  sigaction(watch_signal, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = watch_signal;
  watch_timer_made = timer_create(CLOCK_MONOTONIC, &event, &watch_timer) == 0;
}

}  // namespace

void install_break_handlers(const BreakCleanUp& clean_up) {
  break_terminal = clean_up.terminal;
  remove_unfinished_files = clean_up.remove_unfinished_files;
  program_thread = pthread_self();
  make_watch();
  // Without SA_RESTART: a read or a wait that a break interrupts returns, so that the program's
  // flow sees the break at once. So too for a stop: a frame cut short is not finished on the
  // shell's screen, and a read or a change of the terminal made in the background is tried
  // again only once the program has looked whether it is its turn.
  for (const int signal_number : break_signals) {
    install(signal_number, on_break, 0);
  }
  for (const int signal_number : stop_signals) {
    install(signal_number, on_stop, 0);
  }
  for (const int signal_number : fault_signals) {
    install_fault(signal_number);
  }
  for (const int signal_number : ignored_signals) {
    std::signal(signal_number, SIG_IGN);
  }
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    const bool handled_above =
        among(signal_number, break_signals) || among(signal_number, stop_signals) ||
        among(signal_number, fault_signals) || among(signal_number, ignored_signals);
    // The C library's own real-time signals lie below SIGRTMIN, and are not the program's.
    const bool library_own = signal_number > SIGSYS && signal_number < SIGRTMIN;
    if (!handled_above && !library_own && !among(signal_number, harmless_signals) &&
        signal_number != watch_signal) {
      install_fatal(signal_number);
    }
  }
}

void set_stuck_break_line(int error, std::string line, bool (*picture_owed)()) {
  const BreaksHeld held;
  stuck_line_fd = error;
  stuck_line = std::move(line);
  stuck_picture_owed = picture_owed;
}

void break_on_hang_up() noexcept {
  begin_break(SIGHUP);
}

void note_break_progress() noexcept {
  break_progress.fetch_add(1, std::memory_order_relaxed);
}

BreaksHeld::BreaksHeld() noexcept {
  sigset_t held = breaks_and_stops();
  if (watch_signal != 0) {
    sigaddset(&held, watch_signal);
  }
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

BreaksHeld::~BreaksHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void hold_breaks() noexcept {
  const sigset_t held = breaks_and_stops();
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace host
