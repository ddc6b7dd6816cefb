"""Figure 10: from SIGTERM during the plot to the end of the process, on the none display at max
speed with a screenshot set, so the break's picture is written on the way out; the whole
process timed from outside. Every run's screenshot must hold the plot (a picture larger than the
questions' one, which the clear wrote before it)."""

import os
import signal
import statistics
import tempfile
import time

from benchmark_rows import Row, failed, milliseconds
from program_process import environment, plotting

FIGURE = "10 break to exit"
TARGET = "max <= 50 ms, picture saved"
RUNS = 20


def one_run(program, screenshot):
    if os.path.exists(screenshot):
        os.remove(screenshot)
    settings = {"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_SPEED": "max",
                "HYPOTROCHOID_SCREENSHOT": screenshot}
    with plotting(program, environment(settings)) as (run, _writer):
        time.sleep(0.1)  # the plot is under way
        if not run.running():
            raise RuntimeError("the program ended before the break, status %s" % run.status)
        questions = os.path.getsize(screenshot)
        sent = time.perf_counter()
        os.kill(run.pid, signal.SIGTERM)
        ended = run.wait_for_end(5)
        if ended is None:
            raise RuntimeError("the program did not end within 5 s of the break")
        if run.status != -signal.SIGTERM:
            raise RuntimeError("the program ended with status %d" % run.status)
        if os.path.getsize(screenshot) == questions:
            raise RuntimeError("the break's picture was not saved")
        return ended - sent


def measure(context):
    with tempfile.TemporaryDirectory(prefix="hypotrochoid-break-") as directory:
        screenshot = os.path.join(directory, "shot.png")
        try:
            times = [one_run(context.program, screenshot) for _ in range(RUNS)]
        except RuntimeError as error:
            return [failed(FIGURE, TARGET, str(error))]
    return [Row(FIGURE, TARGET, "median %s, max %s (%d runs)"
                % (milliseconds(statistics.median(times)), milliseconds(max(times)), RUNS),
                max(times) <= 0.050)]
