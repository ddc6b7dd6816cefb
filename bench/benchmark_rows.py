"""The rows of the benchmarks' table: figure, target, result and whether the target is met."""

import dataclasses
from typing import Optional


@dataclasses.dataclass
class Row:
    figure: str
    target: str
    result: str
    met: Optional[bool] = None  # None: nothing to meet, or not measured
    skipped: bool = False
    error: Optional[str] = None  # why the table cannot be whole: run-benchmarks fails

    def verdict(self):
        if self.error:
            return "ERROR"
        if self.skipped:
            return "skipped"
        if self.met is None:
            return "-"
        return "yes" if self.met else "NO"


def skipped(figure, target, why):
    """What the machine lacks (an external tool: Xvfb, tmux, a C compiler) keeps a figure from
    being measured."""
    return Row(figure, target, "skipped: " + why, None, True)


def not_built(figure, target, path, how):
    """A program of the project's own that the figure needs is missing: not a skip but an error,
    so that a table that reads "all met" has measured every figure. `how` says how to build it."""
    why = "%s is not built (%s)" % (path, how)
    return Row(figure, target, "error: " + why, False, error=why)


def failed(figure, target, why):
    return Row(figure, target, "failed: " + why, False)


def rate(dots_per_second):
    return "%.2f M dots/s" % (dots_per_second / 1e6)


def milliseconds(seconds):
    return "%.2f ms" % (seconds * 1e3)


def table(rows):
    heading = ("figure", "target", "result", "met")
    cells = [heading] + [(r.figure, r.target, r.result, r.verdict()) for r in rows]
    widths = [max(len(line[i]) for line in cells) for i in range(len(heading))]
    lines = []
    for number, line in enumerate(cells):
        lines.append("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
        if number == 0:
            lines.append("  ".join("-" * width for width in widths))
    return "\n".join(lines)
