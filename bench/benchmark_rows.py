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

    def verdict(self):
        if self.skipped:
            return "skipped"
        if self.met is None:
            return "-"
        return "yes" if self.met else "NO"


def skipped(figure, target, why):
    return Row(figure, target, "skipped: " + why, None, True)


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
