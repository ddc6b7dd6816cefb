"""Figure 2: what the key test costs the plot with a pipe, a file and a terminal as standard
input, and how soon it sees a key (bench/key_test_cost.cpp measures; this reports)."""

import json
import os

from benchmark_rows import Row, failed, not_built, rate
from program_process import run_to_end

FIGURE = "2 key test"
INPUTS = ("pipe", "file", "terminal")


def measure(context):
    program = os.path.join(context.build_dir, "bench", "key_test_cost")
    if not os.access(program, os.X_OK):
        return [not_built(FIGURE, "cost < 5%, key seen <= 2 ms", program,
                          "configure with -DHYPOTROCHOID_BENCHMARKS=ON")]
    status, output, errors = run_to_end([program], timeout=90)
    if status != 0:
        return [failed(FIGURE, "cost < 5%, key seen <= 2 ms",
                       "key_test_cost: status %d: %s" % (status, errors.strip()))]
    report = json.loads(output)
    quiet = report["asking_nothing"]["dots_per_second"]
    rows = [Row(FIGURE + ": asking nothing", "-", rate(quiet) + " (the yardstick)")]
    for name in INPUTS:
        figures = report[name]
        cost = 1 - figures["dots_per_second"] / quiet
        rows.append(Row("%s: cost, %s" % (FIGURE, name), "< 5% of dot rate",
                        "%.1f%% (%s)" % (100 * cost, rate(figures["dots_per_second"])),
                        cost < 0.05))
    for name in INPUTS:
        seen = report[name]["key_seen_ms"]
        rows.append(Row("%s: key seen, %s" % (FIGURE, name), "<= 2 ms",
                        "median %.2f ms, max %.2f ms (%d runs)"
                        % (seen["median"], seen["max"], report["runs"]),
                        seen["max"] <= 2.0))
    return rows
