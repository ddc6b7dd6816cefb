"""Figure 3: from a key written to the program's standard input to the end of its process, on
the none display at max speed, the whole process timed from outside."""

import os
import statistics
import time

from benchmark_rows import Row, failed, milliseconds
from program_process import environment, plotting

FIGURE = "3 key to exit"
TARGET = "median <= 5 ms"
RUNS = 20
SETTINGS = {"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_SPEED": "max"}


def one_run(program):
    with plotting(program, environment(SETTINGS)) as (run, writer):
        time.sleep(0.1)  # the plot is under way
        if not run.running():
            raise RuntimeError("the program ended before the key, status %s" % run.status)
        typed = time.perf_counter()
        os.write(writer, b"k")
        ended = run.wait_for_end(5)
        if ended is None:
            raise RuntimeError("the program did not end within 5 s of the key")
        if run.status != 0:
            raise RuntimeError("the program ended with status %d" % run.status)
        return ended - typed


def measure(context):
    try:
        times = [one_run(context.program) for _ in range(RUNS)]
    except RuntimeError as error:
        return [failed(FIGURE, TARGET, str(error))]
    median = statistics.median(times)
    return [Row(FIGURE, TARGET, "median %s, max %s (%d runs)"
                % (milliseconds(median), milliseconds(max(times)), RUNS), median <= 0.005)]
