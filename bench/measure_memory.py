"""Figure 6: the program's peak resident size over a 10-second plot on the none display, and
whether its resident size grows between the plot's first second and its last."""

import os
import time

from benchmark_rows import Row, failed
from program_process import environment, plotting

SECONDS = 10
SAMPLE_INTERVAL = 0.1
SETTINGS = {"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_SPEED": "max"}


def plot_sizes(program):
    """Resident sizes in kB, sampled every 100 ms over the plot, and the peak."""
    with plotting(program, environment(SETTINGS)) as (run, writer):
        start = time.monotonic()
        samples = []
        for n in range(int(SECONDS / SAMPLE_INTERVAL)):
            # On a schedule of its own, so that the samples do not drift late.
            time.sleep(max(0.0, start + n * SAMPLE_INTERVAL - time.monotonic()))
            samples.append(run.status_field_kb("VmRSS"))
        peak = run.status_field_kb("VmHWM")
        # What of it is the program's own memory, and what the libraries' mapped pages.
        parts = run.status_field_kb("RssAnon"), run.status_field_kb("RssFile")
        if not run.running():
            raise RuntimeError("the program ended during the plot, status %s" % run.status)
        os.write(writer, b"k")
        run.wait(5)
        return samples, peak, parts


def measure(context):
    try:
        samples, peak, (anonymous, mapped) = plot_sizes(context.program)
    except (RuntimeError, OSError) as error:
        return [failed("6 memory", "peak <= 8 MB", str(error))]
    per_second = int(1 / SAMPLE_INTERVAL)
    first, last = max(samples[:per_second]), max(samples[-per_second:])
    growth = last - first
    return [
        Row("6 memory: peak resident", "<= 8 MB (8192 kB)",
            "%d kB VmHWM over a %d s plot (at the end: %d kB own, %d kB mapped files)"
            % (peak, SECONDS, anonymous, mapped), peak <= 8192),
        Row("6 memory: growth", "none, first s to last s",
            "%+d kB (%d kB in the first second, %d kB in the last)" % (growth, first, last),
            growth <= 0),
    ]
