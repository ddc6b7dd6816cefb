#!/usr/bin/env python3
"""Whole-screen tests: the program run end to end, its screenshot, streams and exit status
compared with the reference model's, pixel for pixel.

    python3 -m pytest whole_screen_test.py --program PATH --mode-14-program PATH
                      [--artifacts FOLDER]

The program runs headless (the none display) at full speed, its replies read from a file and
a scripted key pressed once the case's batches have been drawn; its screenshot is the screen
as the plot stopped (after a fault: with the report over it). Mode 14 is never the first mode
any adapter accepts, so its cases run a small program that starts the plot in mode 14 in the
same way. Each case is a test of its own, marked with the processors its reference keeps
busy.
"""

from __future__ import annotations

import os
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

import pytest


@dataclass(frozen=True)
class Case:
    adapter: str  # HYPOTROCHOID_ADAPTER, or "mode-14" for the in-process run in mode 14
    ratio: str
    pen: str
    batches: int
    catches: str  # the faults in the program that make this case fail


# The adapter's first mode and its colours.
ADAPTER_MODES = {
    "vga": (18, 16), "ega": (16, 16), "ega64": (16, 4), "cga": (4, 4), "mode-14": (14, 16),
}

# Each case says which faults in the program make it fail; planting each of them in a copy of
# the program showed it does. "Single" means a value stored as single where it is a double,
# "rounding" truncation of coordinates replaced by rounding to nearest, "s reset" s not set back
# to t * D at the start of each batch, "colours" the colour cycle.
CASES = {
    # The three worked rows, far past their first dots.
    "worked_3_2": Case(
        "vga", "3", "2", 1501,
        "s single; y rounded to single before its conversion; x kept wider than single; t "
        "stored as double; rounding; s reset; colours; the axes and their clipping"),
    "worked_2p5_3": Case(
        "vga", "2.5", "3", 1501,
        "D single (79.99999618530273 is no single); s single; x kept wider than single; t "
        "stored as double; rounding; s reset; colours"),
    # A small curve drawn over and over: from about the 50th batch on, the dots that B from
    # the rounded A moves have been drawn over again.
    "worked_1p1_1p1": Case(
        "vga", "1.1", "1.1", 20,
        "B computed from the rounded A (the first dot apart is about the 250th); t stored as "
        "double; rounding; s reset; colours"),
    # Each mode and both colour counts.
    "ega_mode_16": Case(
        "ega", "5.3", "40.7", 1201,
        "the 640 x 350 mode's centre (319, 174) and scale; D, s or u single; B from the rounded "
        "A; t stored as double; rounding; s reset; the 16-colour cycle"),
    "ega64_four_colours": Case(
        "ega64", "7", "12.5", 901,
        "the 4-colour cycle (3, 2, 0, 1, ...) and the axes in colour 3 in a 640 x 350 mode; D, "
        "s or u single; t stored as double; rounding; s reset"),
    "cga_mode_4": Case(
        "cga", "4.4", "1.9", 901,
        "the 320 x 200 mode's centre (159, 99) and scale; the 4-colour cycle; D or s single; t "
        "stored as double; rounding; s reset"),
    "mode_14": Case(
        "mode-14", "3.3", "7", 800,
        "the 640 x 200 mode's centre (319, 99) and scale; D, s or u single; t stored as "
        "double; rounding; s reset; colours"),
    # Coordinates off the screen, beyond the 16-bit range, and far beyond it.
    "pen_beyond_the_edges": Case(
        "vga", "3", "330", 1501,
        "truncation toward zero replaced by flooring (x or y in (-1, 0) lands on 0) or "
        "rounding; dots off the screen drawn instead of clipped; s or u single; x kept wider "
        "than single; ds from the single dt; t stored as double; s reset; colours"),
    # A pen of 2^16 puts the curve's points nearest (cx +- 65536, cy) and (cx, cy +- 65536) on
    # the screen once wrapped; here B from a and B from A differ, and D is no single.
    "wrap_one_turn_of_16_bits": Case(
        "vga", "3.66", "65536.37", 2000,
        "the wrap to the low 16 bits replaced by saturation; rounding, or flooring of the "
        "negative coordinates; D, s, ds or u single; B from the rounded A; t stored as double; "
        "s reset; colours"),
    "wrap_two_turns_of_16_bits": Case(
        "vga", "3.66", "131072.37", 2000,
        "the same twice as far out, where x's single has steps of 1/64: saturation; rounding "
        "or flooring; s, ds or u single; y rounded to single; ds from the single dt; t stored "
        "as double; s reset; colours"),
    "wrap_giant_pen": Case(
        "vga", "3", "1e15", 2000,
        "y rounded to double or single before its conversion (every x is a multiple of "
        "65536, so all dots fall in column 0 and y's extended fraction decides the row); x "
        "kept wider than single; saturation; rounding; flooring; D, s, ds or u single; ds from "
        "the single dt; t stored as double; s reset; colours"),
    "negative_ratio": Case(
        "vga", "-2.5", "-8", 1501,
        "the signs of a, B and D (B < 0, D > A), u running backwards; D, s or u single; B from "
        "the rounded A; t stored as double; rounding; s reset; colours"),
    # A and B are close, so D = A - B (0.03) is a single however it is stored, but which single
    # B is matters to it.
    "ratio_near_one": Case(
        "vga", "1.01", "80", 1501,
        "B from the rounded A, where D is a small difference; u's slow turn; t stored as "
        "double; rounding; s reset; colours"),
    "ratio_one": Case(
        "vga", "1", "7", 40,
        "D = 0: every dot on (cx + P, cy), on the horizontal axis, only its colour changing"),
    "ratio_one_wrapped": Case(
        "vga", "1", "65317.7", 3,
        "x = 65536 + 100.7 lands in column 100: saturation (no dot) or rounding (101)"),
    "ratio_one_wrapped_left": Case(
        "vga", "1", "-65754.5", 3,
        "x = -65435.5 lands in column 101: saturation (no dot), flooring or rounding (100)"),
    # Angles beyond 2^31: sines and cosines lost, reports on standard error and on the screen,
    # two text rows scrolled for each dot.
    "lost_angles": Case(
        "vga", "1e9", "3", 121,
        "the lost-angle reports (order, count, text drawn, the picture scrolled by them); pen "
        "terms not 0 for a lost angle; rounding; colours"),
    "lost_angles_mode_4": Case(
        "cga", "2e9", "40", 100,
        "the same in the 40-column, 8-pixel text grid of mode 4; t stored as double"),
    "lost_angles_mode_14": Case(
        "mode-14", "1e9", "3", 61,
        "the same in mode 14's 8-pixel text grid"),
    "lost_angle_edge": Case(
        "vga", "683565888", "-19347546", 3,
        "the lost-angle edge moved to 'at or beyond 2^31': dot 50 has u = 2^31 exactly (found "
        "by find_lost_angle_edge.py), so its sines are computed, and dots 51 to 60 are lost; "
        "D single; B from the rounded A; the reports' order; pen terms of lost angles"),
    # t reaches 2^21 at dot 25,165,009 (batch 1,258,251); from there every batch draws the same
    # twenty dots.
    "angle_plateau": Case(
        "vga", "2.5", "3", 1258280,
        "t stored wider than single (it would not stop), t's step from 2^20 on (0.125); D, s or "
        "u single; x kept wider than single; rounding; s reset; colours; anything that drifts "
        "over 25 million dots"),
    # Faults, at the step where they arise: status, report, and the picture under the report.
    "fault_pen_infinite": Case(
        "vga", "3", "1e400", 10,
        "P infinite (a reply beyond the largest double): A = B = D = 0 and 0 / 0 at the first "
        "dot's u, invalid, 129"),
    "fault_coordinate_too_large": Case(
        "vga", "3", "1e19", 10,
        "x of the first dot >= 2^63: invalid at its conversion, 129"),
    "fault_after_lost_angle": Case(
        "vga", "1e20", "-1e20", 10,
        "a lost angle's reports written before the fault that ends the same dot (y >= 2^63); "
        "the reports' order"),
    "fault_divide_by_zero": Case(
        "vga", "3", "-2", 10,
        "(R + P) - 1 = 0: division by zero after the axes, 131"),
    "fault_scale_overflow": Case(
        "vga", "1e37", "-1e37", 10,
        "A too large for a single: overflow at its store, 132"),
    "fault_first_reply_overflow": Case(
        "vga", "1e39", "2", 10,
        "a reply too large for a single: overflow during the read, the prompt still showing"),
    "fault_second_reply_overflow": Case(
        "vga", "3", "-1e39", 10,
        "the same for the second reply, both prompts showing"),
    "reply_beyond_largest_double": Case(
        "vga", "1e309", "2", 10,
        "a reply beyond the largest double read as an infinity without a fault; then R "
        "infinite: invalid after the axes"),
}

# At most this many pixels may be left unchecked because a dot lies within the sines' last
# bits of a pixel edge; more, and the case is a poor one.
AMBIGUOUS_LIMIT = 64


def run(executable: str, case: Case, work: Path) -> subprocess.CompletedProcess:
    replies = work / "replies.txt"
    replies.write_bytes(f"{case.ratio}\n{case.pen}\n".encode())
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith("HYPOTROCHOID_")}
    environment.update(
        HYPOTROCHOID_DISPLAY="none",
        HYPOTROCHOID_SPEED="max",
        HYPOTROCHOID_KEY_AFTER=str(case.batches),
        HYPOTROCHOID_SCREENSHOT=str(work / "screen.png"),
    )
    if case.adapter != "mode-14":
        environment["HYPOTROCHOID_ADAPTER"] = case.adapter
    with replies.open("rb") as standard_input:
        return subprocess.run([executable], stdin=standard_input, capture_output=True,
                              env=environment, timeout=120, check=False)


def read_screenshot(path: Path):
    import numpy as np
    from PIL import Image

    with Image.open(path) as picture:
        triples = np.asarray(picture.convert("RGB"), dtype=np.int64)
    return triples[..., 0] << 16 | triples[..., 1] << 8 | triples[..., 2]


def screen_problems(expected, actual) -> list[str]:
    """Where the screenshot differs from the reference's screen."""
    import numpy as np

    from plot_reference import glyph_of

    screen_mode = expected.mode
    if actual.shape != expected.screen.shape:
        return [f"the screenshot is {actual.shape[1]} x {actual.shape[0]}, not "
                f"{screen_mode.width} x {screen_mode.height}"]
    problems = []
    ambiguous = np.zeros(actual.shape, dtype=bool)
    if len(expected.ambiguous):
        ambiguous[tuple(expected.ambiguous.T)] = True
    if ambiguous.sum() > AMBIGUOUS_LIMIT:
        problems.append(f"{int(ambiguous.sum())} pixels hang on the sines' last bits; choose "
                        f"another case")
    palette = np.array(screen_mode.palette, dtype=np.int64)
    wanted = expected.rgb()
    colour_pixels = (expected.screen >= 0) & ~ambiguous
    wrong = colour_pixels & (actual != wanted)
    if wrong.any():
        ys, xs = np.nonzero(wrong)
        index_of = {rgb: i for i, rgb in enumerate(screen_mode.palette)}

        def colour(rgb):
            return index_of.get(int(rgb), hex(int(rgb)))
        shown = ", ".join(f"({x}, {y}): {expected.screen[y, x]} not {colour(actual[y, x])}"
                          for y, x in list(zip(ys, xs))[:12])
        problems.append(f"{int(wrong.sum())} pixels differ, in x {xs.min()}..{xs.max()}, "
                        f"y {ys.min()}..{ys.max()}; the first, (x, y): expected colour not "
                        f"actual: {shown}")

    # Text cells: each pixel ink or paper, the same character drawn the same everywhere, and
    # different characters drawn differently.
    text = (expected.screen < 0) & ~ambiguous
    ink, paper = palette[screen_mode.colours - 1], palette[0]
    text_values = actual[text]
    if ((text_values != ink) & (text_values != paper)).any():
        problems.append("text cells hold colours other than ink and paper")
    glyph_pixels: dict[tuple[int, int, int], set[bool]] = {}
    for code, value in zip(expected.screen[text].tolist(), (text_values == ink).tolist()):
        glyph_pixels.setdefault(glyph_of(code), set()).add(value)
    mixed = sorted({chr(c) for (c, _, _), seen in glyph_pixels.items() if len(seen) > 1})
    if mixed:
        problems.append(f"the cells of {''.join(mixed)!r} are not all drawn alike: text misplaced")
    bitmaps: dict[int, dict[tuple[int, int], bool]] = {}
    for (character, row, column), seen in glyph_pixels.items():
        bitmaps.setdefault(character, {})[(row, column)] = next(iter(seen))
    whole = {c: tuple(sorted(b.items())) for c, b in bitmaps.items()
             if len(b) == screen_mode.cell_height * screen_mode.cell_width}
    by_bitmap: dict[tuple, list[str]] = {}
    for character, bitmap in whole.items():
        by_bitmap.setdefault(bitmap, []).append(chr(character))
    alike = [''.join(sorted(chars)) for chars in by_bitmap.values() if len(chars) > 1]
    if alike:
        problems.append(f"different characters drawn alike: {alike}: text misplaced")
    return problems


def first_difference(expected: bytes, actual: bytes) -> str:
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    return (f"{len(actual)} bytes, not {len(expected)}; first difference at byte {at}: "
            f"expected {expected[at:at + 60]!r}, got {actual[at:at + 60]!r}")


def write_pictures(directory: Path, name: str, expected, actual) -> None:
    """The expected and actual screens as PPM pictures, for a failing case (text cells grey)."""
    import numpy as np

    directory.mkdir(parents=True, exist_ok=True)
    wanted = np.where(expected.screen >= 0, expected.rgb(), 0x808080)
    for suffix, picture in (("expected", wanted), ("actual", actual),
                            ("difference", np.where(wanted != actual, 0xFFFFFF, 0))):
        height, width = picture.shape
        rgb = np.stack([(picture >> 16) & 255, (picture >> 8) & 255, picture & 255], axis=-1)
        (directory / f"{name}.{suffix}.ppm").write_bytes(
            f"P6 {width} {height} 255\n".encode() + rgb.astype(np.uint8).tobytes())


def check_case(name: str, case: Case, program: str, artifacts: Path | None) -> list[str]:
    import plot_reference

    mode_number, colours = ADAPTER_MODES[case.adapter]
    expected = plot_reference.run_plot(plot_reference.mode(mode_number, colours), case.ratio,
                                       case.pen, case.batches)
    print(f"reference: status {expected.status}, {expected.dots} dots drawn"
          + (f", stopped by {expected.fault}" if expected.fault else "")
          + f", {len(expected.stderr)} bytes on standard error, "
          f"{len(expected.ambiguous)} pixels left unchecked")
    with tempfile.TemporaryDirectory(prefix=f"whole-screen-{name}-") as directory:
        work = Path(directory)
        result = run(program, case, work)
        problems = []
        if result.returncode != expected.status:
            problems.append(f"exit status {result.returncode}, not {expected.status}")
        if result.stdout != expected.stdout:
            problems.append("standard output: " + first_difference(expected.stdout, result.stdout))
        if result.stderr != expected.stderr:
            problems.append("standard error: " + first_difference(expected.stderr, result.stderr))
        shot = work / "screen.png"
        if not shot.exists():
            problems.append("no screenshot was written")
            return problems
        actual = read_screenshot(shot)
        screen = screen_problems(expected, actual)
        if screen and artifacts:
            write_pictures(artifacts, name, expected, actual)
            screen.append(f"pictures in {artifacts}/{name}.*.ppm")
        return problems + screen


def whole_screen_case(name: str, case: Case):
    try:
        from plot_reference import processes_for
    except ImportError:  # without numpy the cases are skipped
        def processes_for(_):
            return 1

    @pytest.mark.processors(processes_for(case.batches))
    def test(program, option, request):
        pytest.importorskip("numpy", reason="the reference model needs numpy (Debian: "
                                            "python3-numpy)")
        pytest.importorskip("PIL", reason="the screenshot is read with Pillow (Debian: "
                                          "python3-pil)")
        if case.adapter == "mode-14":
            program = option("--mode-14-program")
        artifacts = request.config.getoption("--artifacts")
        print(f"{name}: adapter {case.adapter}, R {case.ratio}, P {case.pen}, "
              f"{case.batches} batches\ncatches: {case.catches}")
        problems = check_case(name, case, program, Path(artifacts) if artifacts else None)
        assert not problems, "\n".join(problems)

    return test


for _name, _case in CASES.items():
    globals()["test_" + _name] = whole_screen_case(_name, _case)
