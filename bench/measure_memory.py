"""Figure 6: the program's peak resident size over a 10-second plot on the none display, and
whether its resident size grows between the plot's first second and its last; and the peak of
a whole scripted run on none, from start to exit."""

import os
import time

import native_baseline
from benchmark_rows import Row, failed, skipped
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


# A whole run, replies and key scripted: the plot's twenty thousand batches, then the exit.
SCRIPTED = {"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_SPEED": "max",
            "HYPOTROCHOID_KEY_AFTER": "20000"}
SCRIPTED_RUNS = 5
SCRIPTED_TARGET_KB = 4096


def scripted_peak(program):
    """The largest peak resident size of a few scripted runs, in kB, and the C program's."""
    with native_baseline.built() as baseline:
        replies = baseline.input_file("replies", b"3\n2\n")
        ours = baseline.runs(program, SCRIPTED_RUNS, environment(SCRIPTED), replies)
        theirs = baseline.runs(baseline.one_line, SCRIPTED_RUNS, environment({}))
    if any(status != 0 for _, _, status in ours):
        raise RuntimeError("a scripted run ended with status %s"
                           % sorted({status for _, _, status in ours}))
    return max(peak for _, peak, _ in ours), max(peak for _, peak, _ in theirs)


def measure(context):
    rows = []
    figure = "6 memory: peak, scripted run on none"
    target = "<= 4 MB (%d kB)" % SCRIPTED_TARGET_KB
    missing = native_baseline.compiler_missing()
    if missing:
        rows.append(skipped(figure, target, missing))
    else:
        try:
            peak, baseline_peak = scripted_peak(context.program)
            rows.append(Row(figure, target,
                            "%d kB from start to exit (%s batches, %d runs; a C program that "
                            "prints one line: %d kB)"
                            % (peak, SCRIPTED["HYPOTROCHOID_KEY_AFTER"], SCRIPTED_RUNS,
                               baseline_peak),
                            peak <= SCRIPTED_TARGET_KB))
        except RuntimeError as error:
            rows.append(failed(figure, target, str(error)))
    try:
        samples, peak, (anonymous, mapped) = plot_sizes(context.program)
    except (RuntimeError, OSError) as error:
        return rows + [failed("6 memory", "peak <= 8 MB", str(error))]
    per_second = int(1 / SAMPLE_INTERVAL)
    first, last = max(samples[:per_second]), max(samples[-per_second:])
    growth = last - first
    return rows + [
        Row("6 memory: peak resident", "<= 8 MB (8192 kB)",
            "%d kB VmHWM over a %d s plot (at the end: %d kB own, %d kB mapped files)"
            % (peak, SECONDS, anonymous, mapped), peak <= 8192),
        Row("6 memory: growth", "none, first s to last s",
            "%+d kB (%d kB in the first second, %d kB in the last)" % (growth, first, last),
            growth <= 0),
    ]
