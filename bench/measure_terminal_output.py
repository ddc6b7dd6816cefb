"""Figure 7: bytes a second that the terminal display writes to the terminal during the plot, at
the default pace and at max speed, measured by the terminal display's own
harness/output_rate.py (the program in an 80 x 24 tmux pane, the pane's output logged)."""

from benchmark_rows import Row, failed, skipped
from harness import output_rate, tmux_session

SECONDS = 5.0
CASES = (
    # figure, HYPOTROCHOID_SPEED, target text, bytes a second allowed
    ("7 terminal output, default pace", None, "<= 64 KB/s", 64 * 1024),
    ("7 terminal output, max speed", "max", "<= 2 MB/s", 2 * 1024 * 1024),
)


def measure(context):
    missing = tmux_session.tmux_missing()
    rows = []
    for figure, speed, target, allowed in CASES:
        if missing:
            rows.append(skipped(figure, target, missing))
            continue
        try:
            bytes_per_second = output_rate.measure(context.program, speed, SECONDS, ("3", "2"),
                                                   (80, 24))
        except (tmux_session.TestFailure, OSError) as error:
            rows.append(failed(figure, target, str(error).splitlines()[0]))
            continue
        rows.append(Row(figure, target, "%.1f KB/s (%.0f bytes/s over %.0f s, 80x24)"
                        % (bytes_per_second / 1024, bytes_per_second, SECONDS),
                        bytes_per_second <= allowed))
    return rows
