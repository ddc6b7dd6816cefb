"""Figure 4: what showing the plot costs. The window's dots per second at max speed (measured by
tests/window/window_cost.cpp, built beside the program, on a virtual desktop) against figure 1's
real path; and the share of one core that the window and the terminal display take at the
default pace over 10 s, from the process's own CPU time; and the window's footprint: the address
space it has taken at its peak and its threads."""

import os
import re
import subprocess
import time

from benchmark_rows import Row, failed, not_built, rate, skipped
from harness import desktop, tmux_session
from program_process import cpu_seconds, environment, plotting, run_to_end

SECONDS = 10.0
SHARE_TARGET = "< 2% of one core"
WINDOW_RATE_TARGET = ">= 85% of fig. 1 real path"
# What a small machine or a container's limit allows (`ulimit -v 150000`), and a thread or two.
FOOTPRINT_PEAK_KB = 150000
FOOTPRINT_THREADS = 4
FOOTPRINT_TARGET = "<= %d MB address space, <= %d threads" % (FOOTPRINT_PEAK_KB // 1000,
                                                              FOOTPRINT_THREADS)


def sdl2_missing(build_dir):
    """Whether the build went without the window display because SDL2 was not there."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
            return any(line.startswith("SDL2_DIR:") and line.rstrip().endswith("NOTFOUND")
                       for line in cache)
    except OSError:
        return False


def window_rate(context):
    figure = "4 window at max speed"
    # Beside the program and the window module, which it loads as the program does.
    cost_program = os.path.join(context.build_dir, "window_cost_benchmark")
    plot_rate = context.results.get("plot_dots_per_second")
    if not os.access(cost_program, os.X_OK):
        if sdl2_missing(context.build_dir):
            return skipped(figure, WINDOW_RATE_TARGET,
                           "no SDL2 (libsdl2-dev) when the build was configured: no window")
        return not_built(figure, WINDOW_RATE_TARGET, cost_program,
                         "configure with -DHYPOTROCHOID_TESTS=ON")
    if not plot_rate:
        return failed(figure, WINDOW_RATE_TARGET, "no figure 1 to compare with")
    with desktop.VirtualDesktop() as virtual_desktop:
        status, output, errors = run_to_end([cost_program], timeout=90,
                                            env=virtual_desktop.environment())
    figures = {}
    for line in output.splitlines():
        match = re.match(r"\s*(none|window):\s+([\d.]+)\s+([\d.]+)", line)
        if match:
            figures[match.group(1)] = float(match.group(2))
    if status != 0 or "window" not in figures:
        return failed(figure, WINDOW_RATE_TARGET,
                      "window_cost: status %d: %s" % (status, errors.strip()))
    ratio = figures["window"] / plot_rate
    return Row(figure, WINDOW_RATE_TARGET, "%.1f%% (%s; none in the same run %s)"
               % (100 * ratio, rate(figures["window"]), rate(figures.get("none", 0))),
               ratio >= 0.85)


def share(used, seconds):
    return "%.2f%% of a core (%.3f s CPU in %.1f s)" % (100 * used / seconds, used, seconds)


def cpu_over(process_cpu_seconds):
    """CPU seconds that `process_cpu_seconds()` grows by over SECONDS, and the time taken."""
    started = time.monotonic()
    cpu_start = process_cpu_seconds()
    time.sleep(SECONDS)
    used = process_cpu_seconds() - cpu_start
    return used, time.monotonic() - started


def window_share(context):
    figure = "4 window CPU, default pace"
    with desktop.VirtualDesktop() as virtual_desktop:
        env = environment({"HYPOTROCHOID_DISPLAY": "window"}, virtual_desktop.environment())
        with plotting(context.program, env) as (run, writer):
            time.sleep(0.3)  # the window is up and the plot under way
            threads_before = run.thread_cpu_seconds()
            used, seconds = cpu_over(run.cpu_seconds)
            threads_after = run.thread_cpu_seconds()
            if not run.running():
                return failed(figure, SHARE_TARGET, "the program ended, status %s" % run.status)
            os.write(writer, b"k")
            run.wait(5)
    # Where the time goes: the program's own thread, or those that SDL and its drivers start.
    main = threads_after.get(run.pid, 0) - threads_before.get(run.pid, 0)
    others = [tid for tid in threads_after if tid != run.pid]
    return Row(figure, SHARE_TARGET, "%s: %.1f%% its main thread, %.1f%% its %d other threads"
               % (share(used, seconds), 100 * main / seconds, 100 * (used - main) / seconds,
                  len(others)), used / seconds < 0.02)


def window_footprint(context):
    """The window's address space at its peak (VmPeak) and its threads, once it shows the plot."""
    figure = "4 window footprint"
    with desktop.VirtualDesktop() as virtual_desktop:
        env = environment({"HYPOTROCHOID_DISPLAY": "window"}, virtual_desktop.environment())
        with plotting(context.program, env) as (run, writer):
            time.sleep(1)  # the window is up and some frames shown
            peak = run.status_field_kb("VmPeak")
            threads = len(os.listdir("/proc/%d/task" % run.pid))
            if not run.running():
                return failed(figure, FOOTPRINT_TARGET, "the program ended, status %s"
                              % run.status)
            os.write(writer, b"k")
            run.wait(5)
    return Row(figure, FOOTPRINT_TARGET, "%d kB VmPeak; threads: %d; plotting in the window"
               % (peak, threads), peak <= FOOTPRINT_PEAK_KB and threads <= FOOTPRINT_THREADS)


def terminal_share(context):
    figure = "4 terminal CPU, default pace"
    with tmux_session.Session(context.program, columns=80, rows=24) as session:
        session.start_program()
        session.wait_for(lambda: "Circle ratio" in session.text_rows()[0], "the first prompt")
        session.shell("3")
        session.wait_for(lambda: any("Pen position" in r for r in session.text_rows()),
                         "the second prompt")
        session.shell("2")
        pid = session.program_pid()
        time.sleep(0.3)
        used, seconds = cpu_over(lambda: cpu_seconds(pid))
        session.type("q")
        session.wait_for_shell()
    return Row(figure, SHARE_TARGET, share(used, seconds) + ", 80x24 under tmux",
               used / seconds < 0.02)


def measure(context):
    rows = []
    missing = desktop.missing_tools()
    for figure, target, step in (("4 window at max speed", WINDOW_RATE_TARGET, window_rate),
                                 ("4 window CPU, default pace", SHARE_TARGET, window_share),
                                 ("4 window footprint", FOOTPRINT_TARGET, window_footprint)):
        if missing:
            rows.append(skipped(figure, target, missing))
            continue
        try:
            rows.append(step(context))
        except (RuntimeError, AssertionError, subprocess.SubprocessError) as error:
            rows.append(failed(figure, target, str(error)))
    figure = "4 terminal CPU, default pace"
    missing = tmux_session.tmux_missing()
    if missing:
        rows.append(skipped(figure, SHARE_TARGET, missing))
        return rows
    try:
        rows.append(terminal_share(context))
    except (RuntimeError, tmux_session.TestFailure, subprocess.SubprocessError) as error:
        rows.append(failed(figure, SHARE_TARGET, str(error).splitlines()[0]))
    return rows
