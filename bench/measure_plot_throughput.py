"""Figure 1: the real plot path's dots per second against a bare loop of the same arithmetic,
side by side in one run of the plot benchmark; and the same plot recorded at the default step,
flat out, against the visible pace it records at."""

import json
import os

from benchmark_rows import Row, failed, not_built, rate
from program_process import run_to_end

FIGURE = "1 plot throughput"
VISIBLE_PACE = 1200  # dots a second: the pace a plot drawn flat out is recorded at
TARGET = "real path >= 90% of bare loop"


def medians(report):
    """Each benchmark's median dots per second, by name."""
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry["dots_per_second"]
    return found


def measure(context):
    program = os.path.join(context.build_dir, "bench", "hypotrochoid_bench")
    if not os.access(program, os.X_OK):
        return [not_built(FIGURE, TARGET, program, "configure with -DHYPOTROCHOID_BENCHMARKS=ON")]
    status, output, _ = run_to_end(
        [program, "--benchmark_format=json", "--benchmark_filter=BM_BareLoop|BM_PlotCurve$|BM_PlotCurveRecorded",
         "--benchmark_repetitions=3"], timeout=120)
    if status != 0:
        return [failed(FIGURE, TARGET, "hypotrochoid_bench: status %d" % status)]
    found = medians(json.loads(output))
    bare, real = found.get("BM_BareLoop"), found.get("BM_PlotCurve")
    if not bare or not real:
        return [failed(FIGURE, TARGET, "no BM_BareLoop or BM_PlotCurve in its report")]
    context.results["plot_dots_per_second"] = real
    ratio = real / bare
    rows = [
        Row(FIGURE + ": bare loop", "-", rate(bare) + " (median of 3)"),
        Row(FIGURE + ": real path", "-", rate(real) + " (median of 3)"),
        Row(FIGURE + ": real / bare", ">= 90%", "%.1f%%" % (100 * ratio), ratio >= 0.90),
    ]
    # A frame every tenth of a second as played costs what giflib takes to compress the
    # rectangle that changed: far more than the dots, but a recording must never hold back a
    # plot drawn at the pace it records at.
    recorded = found.get("BM_PlotCurveRecorded")
    if recorded:
        times = recorded / VISIBLE_PACE
        rows.append(Row(FIGURE + ": recorded, flat out", ">= 100x the visible pace",
                        "%s, %.0fx the visible pace, %.1f%% of the real path"
                        % (rate(recorded), times, 100 * recorded / real), times >= 100))
    else:
        rows.append(failed(FIGURE + ": recorded", "-", "no BM_PlotCurveRecorded in its report"))
    return rows
