"""Figure 5: from exec to the first prompt on the none display (standard output a terminal, so
that the prompt is written at once); a run that only says "Mode not supported" on none, against
a C program that prints one line; and the window's appearance under Xvfb."""

import os
import statistics
import subprocess
import time

import native_baseline
from benchmark_rows import Row, failed, milliseconds, skipped
from harness import desktop
from first_window import WindowWatch
from program_process import (Descriptors, Program, devnull, environment, open_terminal,
                             read_available)

NONE_RUNS = 20
WINDOW_RUNS = 5
FIRST_PROMPT = b"Circle ratio"


def none_start(program):
    with Descriptors() as fds:
        user, terminal = fds.add(*open_terminal())
        reader, _writer = fds.add(*os.pipe())
        sink = fds.add(devnull())
        with Program(program, environment({"HYPOTROCHOID_DISPLAY": "none"}), reader, terminal,
                     sink) as run:
            shown = b""
            deadline = run.started + 5
            while FIRST_PROMPT not in shown:
                chunk = read_available(user, max(0.0, deadline - time.perf_counter()))
                if not chunk:
                    raise RuntimeError("no prompt within 5 s; the terminal shows %r" % shown)
                shown += chunk
            return time.perf_counter() - run.started


# Rounds of the program and the C program in turn, so that a machine that slows or speeds up
# meanwhile weighs on both alike.
LEAN_ROUNDS = 5
LEAN_RUNS = 40
LEAN_TARGET_RATIO = 2.0
NO_MODE = {"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_ADAPTER": "none"}


def lean_start(program):
    """Median seconds from spawn to exit of the program saying "Mode not supported" on none
    (no window library loaded, no mode set), and of a C program printing one line."""
    env = environment(NO_MODE)
    said = subprocess.run([program], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=10)
    if (said.returncode, said.stdout) != (0, b"Mode not supported\r\n"):
        raise RuntimeError("the program said %r, status %d" % (said.stdout, said.returncode))
    with native_baseline.built() as baseline:
        ours, theirs = [], []
        for _ in range(LEAN_ROUNDS):
            ours += baseline.runs(program, LEAN_RUNS, env)
            theirs += baseline.runs(baseline.one_line, LEAN_RUNS, env)
    if any(status != 0 for _, _, status in ours + theirs):
        raise RuntimeError("a run ended with a status other than 0")
    return native_baseline.median_seconds(ours), native_baseline.median_seconds(theirs)


def window_start(program, virtual_desktop):
    with Descriptors() as fds:
        reader, _writer = fds.add(*os.pipe())
        sink = fds.add(devnull())
        env = environment({"HYPOTROCHOID_DISPLAY": "window"}, virtual_desktop.environment())
        with WindowWatch(virtual_desktop.display) as watch, \
                Program(program, env, reader, sink, sink) as run:
            shown = watch.wait(10)
            if shown is None:
                raise RuntimeError("no window within 10 s")
            return shown - run.started


def measure(context):
    rows = []
    figure, target = "5 start-up: none, to prompt", "median <= 10 ms"
    try:
        times = [none_start(context.program) for _ in range(NONE_RUNS)]
        median = statistics.median(times)
        rows.append(Row(figure, target, "median %s, max %s (%d runs)"
                        % (milliseconds(median), milliseconds(max(times)), NONE_RUNS),
                        median <= 0.010))
    except RuntimeError as error:
        rows.append(failed(figure, target, str(error)))

    figure = "5 start-up: none, to Mode not supported"
    target = "<= %gx a C program printing one line" % LEAN_TARGET_RATIO
    missing = native_baseline.compiler_missing()
    if missing:
        rows.append(skipped(figure, target, missing))
    else:
        try:
            ours, theirs = lean_start(context.program)
            rows.append(Row(figure, target, "%.2fx: median %s against %s (%d runs each)"
                            % (ours / theirs, milliseconds(ours), milliseconds(theirs),
                               LEAN_ROUNDS * LEAN_RUNS),
                            ours <= LEAN_TARGET_RATIO * theirs))
        except RuntimeError as error:
            rows.append(failed(figure, target, str(error)))

    figure, target = "5 start-up: window appears", "median <= 300 ms"
    missing = desktop.missing_tools()
    if missing:
        return rows + [skipped(figure, target, missing)]
    try:
        with desktop.VirtualDesktop() as virtual_desktop:
            times = [window_start(context.program, virtual_desktop) for _ in range(WINDOW_RUNS)]
        median = statistics.median(times)
        rows.append(Row(figure, target, "median %s, max %s (%d runs, Xvfb)"
                        % (milliseconds(median), milliseconds(max(times)), WINDOW_RUNS),
                        median <= 0.300))
    except RuntimeError as error:
        rows.append(failed(figure, target, str(error)))
    return rows
