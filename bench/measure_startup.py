"""Figure 5: from exec to the first prompt on the none display (standard output a terminal, so
that the prompt is written at once), and to the window's appearance under Xvfb."""

import os
import statistics
import time

from benchmark_rows import Row, failed, milliseconds, skipped
from desktop_access import desktop, desktop_missing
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

    figure, target = "5 start-up: window appears", "median <= 300 ms"
    missing = desktop_missing()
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
