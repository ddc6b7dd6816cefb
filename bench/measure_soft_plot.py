"""Figure 8: the software model of the extended format, against the x87 in the same run: the
plot benchmark's real path in the soft build, and the whole program cross-built for ARM64
under qemu, which must still keep the default pace of a visible plot."""

import json
import os
import shutil
import subprocess
import tempfile
import time

from benchmark_rows import Row, failed, not_built, rate, skipped
from program_process import environment, run_to_end

FIGURE = "8 software arithmetic"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PACE = 1200  # dots per second where the plot is shown
EMULATED_BATCHES = 5000
EMULATED_PROGRAM = os.path.join(SOURCE, "build-aarch64", "hypotrochoid")
# What the ARM64 figure needs from outside the project: the cross compiler and the emulator.
CROSS_TOOLS = ("aarch64-linux-gnu-g++", "qemu-aarch64-static")


def median_rate(program):
    status, output, _ = run_to_end(
        [program, "--benchmark_format=json", "--benchmark_filter=BM_PlotCurve$",
         "--benchmark_repetitions=3"], timeout=180)
    if status != 0:
        return None
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") == "median":
            return entry["dots_per_second"]
    return None


def soft_build():
    """build-soft as scripts/test-variant soft leaves it, configured for the soft model and
    brought up to date here: a build-soft left configured otherwise would measure the x87."""
    build = os.path.join(SOURCE, "build-soft")
    bench = os.path.join(build, "bench", "hypotrochoid_bench")
    subprocess.run(["cmake", "--preset", "soft"], cwd=SOURCE, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "soft", "-j", str(os.cpu_count() or 2),
                    "--target", "hypotrochoid_bench"], cwd=SOURCE, check=True,
                   stdout=subprocess.DEVNULL)
    return bench


def emulated_build():
    """build-aarch64 as scripts/test-aarch64 leaves it; its program configured and built here if
    not, with the cross compiler and the arm64 libraries that script installs."""
    if not os.access(EMULATED_PROGRAM, os.X_OK):
        # The aarch64 preset without its tests, which need the arm64 test libraries.
        for command in (["cmake", "--preset", "aarch64", "-DHYPOTROCHOID_TESTS=OFF"],
                        ["cmake", "--build", "--preset", "aarch64", "-j",
                         str(os.cpu_count() or 2), "--target", "hypotrochoid"]):
            result = subprocess.run(command, cwd=SOURCE, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                raise RuntimeError("%s: %s" % (" ".join(command[:2]),
                                               (result.stderr.strip().splitlines() or ["?"])[-1]))
    return EMULATED_PROGRAM


def emulated_rate():
    """Dots per second of the ARM64 program under qemu, flat out, on the none display."""
    program = EMULATED_PROGRAM
    batches = EMULATED_BATCHES
    env = environment({"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_SPEED": "max",
                       "HYPOTROCHOID_KEY_AFTER": str(batches)})
    with tempfile.TemporaryFile() as replies:
        replies.write(b"3\n2\n")
        replies.seek(0)
        started = time.perf_counter()
        subprocess.run(["qemu-aarch64-static", program], stdin=replies, env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        took = time.perf_counter() - started
    return batches * 20 / took


def measure(context):
    x87 = context.results.get("plot_dots_per_second")
    x87_bench = os.path.join(context.build_dir, "bench", "hypotrochoid_bench")
    if x87 is None and os.access(x87_bench, os.X_OK):
        x87 = median_rate(x87_bench)
    try:
        soft = median_rate(soft_build())
    except (OSError, subprocess.CalledProcessError) as error:
        return [failed(FIGURE, ">= 1 M dots/s", "the soft build: %s" % error)]
    if soft is None:
        return [failed(FIGURE, ">= 1 M dots/s", "hypotrochoid_bench of the soft build failed")]
    rows = [Row(FIGURE + ": soft real path", ">= 1 M dots/s", rate(soft) + " (median of 3)",
                soft >= 1e6)]
    if x87:
        rows.append(Row(FIGURE + ": soft / x87", "-", "%.1f%%" % (100 * soft / x87)))
    elif not os.access(x87_bench, os.X_OK):
        rows.append(not_built(FIGURE + ": soft / x87", "-", x87_bench,
                              "configure with -DHYPOTROCHOID_BENCHMARKS=ON"))
    figure, target = FIGURE + ": ARM64 under qemu", ">= %d dots/s" % DEFAULT_PACE
    missing = [tool for tool in CROSS_TOOLS if shutil.which(tool) is None]
    if missing:
        rows.append(skipped(figure, target, "no " + ", ".join(missing)))
    else:
        try:
            emulated_build()
            emulated = emulated_rate()
            rows.append(Row(figure, target, rate(emulated) + " (whole program)",
                            emulated >= DEFAULT_PACE))
        except (OSError, RuntimeError, subprocess.SubprocessError) as error:
            rows.append(failed(figure, target, "the ARM64 build: %s" % error))
    return rows
