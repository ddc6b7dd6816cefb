#!/usr/bin/env python3
"""A second model of the plot, to check the program's whole screen against.

Given a graphics mode, the two replies and a number of batches, it works out the screen as it
stands when the plot stops (or when a floating-point fault stops it first), and the bytes the
run writes to standard output and standard error. It shares nothing with the program: it is
written from the description of the arithmetic, in numpy rather than C++.

Arithmetic: on x86-64 Linux numpy's longdouble is the x87 80-bit extended format, and its
operations run on the x87 at 64-bit precision. Every operation is done in it, and a result is
rounded to float32 or float64 only where the routine stores it. Each operation is checked
explicitly for the three faults (invalid, division by zero, overflow), so the first fault is
known to its dot and its step.

Sine and cosine: the program's come from the x87 (or a software model), whose argument
reduction differs from an accurate one by up to about 2^-69 times the angle; numpy's
longdouble ones are glibc's, which reduce accurately. A dot whose coordinate lies within that
difference of a pixel edge could land on either side; rather than guess, such a dot is
reported as ambiguous, with the pixels it may land on. To keep long runs fast, the sines are
first taken in double precision and only the dots that this leaves near an edge are worked
again with the extended ones.

Console text (the lost-angle reports, a fault's report, the prompts) is drawn into the screen
as the console draws it: a cell per character, the glyph in the highest colour and the rest in
colour 0, the screen scrolling up a text row on a line feed from the last row. The glyphs are
the program's own font, so a painted cell holds a symbolic value (the character and the
pixel's place in the cell) that the comparison checks for consistency, not a colour.
"""

from __future__ import annotations

import argparse
import json
import multiprocessing
import os
import re
import sys
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from fractions import Fraction

import numpy as np

EXT = np.longdouble
SINGLE = np.float32
DOUBLE = np.float64

if np.finfo(EXT).nmant != 63 or np.finfo(EXT).maxexp != 16384:
    raise ImportError("numpy's longdouble is not the x87 extended format on this machine")

INVALID = 1
DIVIDE_BY_ZERO = 3
OVERFLOW = 4
FAULT_TEXTS = {INVALID: "invalid", DIVIDE_BY_ZERO: "divide by 0", OVERFLOW: "overflow"}

DOTS_PER_BATCH = 20
ANGLE_STEP = SINGLE(0.0628318)  # dt, the single
ARC_STEP_FACTOR = DOUBLE(0.0628318)  # the double that D is multiplied by for ds
LOST_ANGLE = EXT(2) ** 31  # sines and cosines of larger angles are lost
COORDINATE_LIMIT = EXT(2) ** 63
AXES_COLOUR = 3 + 1  # base colour + 1

COS_REPORT = b"cos: TLOSS error\r\n"
SIN_REPORT = b"sin: TLOSS error\r\n"
FIRST_PROMPT = b"Circle ratio (>=1: "
SECOND_PROMPT = b"\r\nPen position (>1): "  # "\n" goes out as CR LF

PALETTE_16 = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]
PALETTE_4 = [0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF]

# How far the program's sine or cosine may lie from the accurate one: a few units in the last
# place of the extended format, and the x87's reduction by a 66-bit pi, measured at about
# 1.3e-21 times the angle (2^-66 is ten times that).
TRIG_BASE_ERROR = 2.0**-61
TRIG_ERROR_PER_RADIAN = 2.0**-66
# numpy's double sines are within half a unit in their last place; this allows for far worse.
FAST_TRIG_ERROR = 2.0**-48

# Batches worked at a time: bounds the memory of long runs, which are spread over processes.
CHUNK_BATCHES = 20000
WORKERS = 8


@dataclass(frozen=True)
class Mode:
    number: int
    width: int
    height: int
    colours: int
    cell_height: int
    cell_width: int = 8

    @property
    def text_rows(self) -> int:
        return self.height // self.cell_height

    @property
    def text_columns(self) -> int:
        return self.width // self.cell_width

    @property
    def palette(self) -> list[int]:
        return PALETTE_16 if self.colours == 16 else PALETTE_4


def mode(number: int, colours: int | None = None) -> Mode:
    """The graphics mode by its number; mode 16 has 4 colours on a 64 KB EGA."""
    width, height, usual_colours, cell_height = {
        18: (640, 480, 16, 16),
        16: (640, 350, 16, 14),
        14: (640, 200, 16, 8),
        4: (320, 200, 4, 8),
    }[number]
    return Mode(number, width, height, colours or usual_colours, cell_height)


# A painted text cell's pixel is held as a negative number naming the character and the
# pixel's place in its cell; every other pixel holds a colour index.
def glyph_value(character, row, column):
    return -(1 + (character * 32 + row) * 8 + column)


def glyph_of(value: int) -> tuple[int, int, int]:
    """The (character, row, column) that a negative screen value names."""
    index = -value - 1
    return index // 256, (index // 8) % 32, index % 8


# ------------------------------------------------------------------------------------------
# Arithmetic: every operation in extended precision, with the fault it raises, element by
# element. A fault of 0 is none.


def ext(value) -> np.ndarray:
    return np.asarray(value).astype(EXT)


def _arithmetic_faults(result, a, b) -> np.ndarray:
    invalid = np.isnan(result) & ~np.isnan(a) & ~np.isnan(b)
    overflow = np.isinf(result) & np.isfinite(a) & np.isfinite(b)
    return np.where(invalid, INVALID, np.where(overflow, OVERFLOW, 0))


def add(a, b):
    a, b = ext(a), ext(b)
    with np.errstate(all="ignore"):
        result = a + b
    return result, _arithmetic_faults(result, a, b)


def subtract(a, b):
    a, b = ext(a), ext(b)
    with np.errstate(all="ignore"):
        result = a - b
    return result, _arithmetic_faults(result, a, b)


def multiply(a, b):
    a, b = ext(a), ext(b)
    with np.errstate(all="ignore"):
        result = a * b
    return result, _arithmetic_faults(result, a, b)


def divide(a, b):
    a, b = ext(a), ext(b)
    with np.errstate(all="ignore"):
        result = a / b
    invalid = ((a == 0) & (b == 0)) | (np.isinf(a) & np.isinf(b))
    by_zero = (b == 0) & (a != 0) & np.isfinite(a)
    overflow = np.isinf(result) & np.isfinite(a) & np.isfinite(b) & (b != 0)
    faults = np.where(invalid, INVALID,
                      np.where(by_zero, DIVIDE_BY_ZERO, np.where(overflow, OVERFLOW, 0)))
    return result, faults


def _store(value, kind):
    value = ext(value)
    with np.errstate(all="ignore"):
        stored = value.astype(kind)  # a C conversion from long double: one rounding
    return stored, np.where(np.isinf(stored) & np.isfinite(value), OVERFLOW, 0)


def store_single(value):
    return _store(value, SINGLE)


def store_double(value):
    return _store(value, DOUBLE)


def conversion_fault(value) -> np.ndarray:
    value = ext(value)
    with np.errstate(all="ignore"):
        return np.where(~np.isfinite(value) | (np.abs(value) >= COORDINATE_LIMIT), INVALID, 0)


def coordinate(value) -> np.ndarray:
    """Truncation toward zero to a 64-bit integer, then its low 16 bits read as signed; for
    values that cannot be converted, 0 (their fault is found by conversion_fault)."""
    value = ext(value)
    with np.errstate(all="ignore"):
        convertible = np.isfinite(value) & (np.abs(value) < COORDINATE_LIMIT)
        # A C conversion from long double: truncation toward zero, exact.
        whole = np.where(convertible, value, 0).astype(np.int64)
    low = whole & 0xFFFF
    return np.where(low >= 0x8000, low - 0x10000, low)


def first_fault(*faults) -> np.ndarray:
    """The first nonzero fault of each element, in the order given."""
    result = np.zeros(np.broadcast(*faults).shape, dtype=np.int64)
    for fault in reversed(faults):
        result = np.where(fault != 0, fault, result)
    return result


class Fault(Exception):
    def __init__(self, number: int, step: str, dot: int = 0):
        super().__init__(f"{FAULT_TEXTS[number]} at {step}" + (f", dot {dot}" if dot else ""))
        self.number = number
        self.step = step
        self.dot = dot  # 1-based; 0 before the first dot

    @property
    def report(self) -> bytes:
        return (f"\r\nrun-time error M61{self.number:02d}: MATH\r\n"
                f"- floating-point error: {FAULT_TEXTS[self.number]}\r\n").encode()


def checked(step: str, operation):
    """The value of an operation on single numbers, or its fault."""
    value, fault = operation
    if int(fault):
        raise Fault(int(fault), step)
    return value[()]


# ------------------------------------------------------------------------------------------
# Reading a reply: the text converted to double, then stored as the nearest single.

REPLY_NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")
LARGEST_DOUBLE = Fraction(sys.float_info.max)


def read_reply(text: str, step: str) -> SINGLE:
    if not REPLY_NUMBER.fullmatch(text):
        raise ValueError(f"the reference reads only numbers as replies, not {text!r}")
    exact = Fraction(text)
    if abs(exact) >= LARGEST_DOUBLE:  # the conversion gives an infinity, without a fault
        as_double = DOUBLE(np.inf) if exact > 0 else DOUBLE(-np.inf)
    else:
        as_double = DOUBLE(float(text))  # Python's conversion is correctly rounded
    return checked(step, store_single(as_double))


# ------------------------------------------------------------------------------------------
# The centre angle: t <- dt + t, rounded to single, dot after dot.


def centre_angles(start: SINGLE, count: int) -> np.ndarray:
    """The values t holds after each of `count` dots, from `start`.

    Within a binade the spacing of singles is fixed, so each step adds the same amount (bar a
    tie broken by the last bit); a run of equal steps is made at once, then every element is
    checked against a step from its predecessor and the run cut where one differs."""
    out = np.empty(count, dtype=SINGLE)
    t = SINGLE(start)
    step_in_ext = ext(ANGLE_STEP)
    filled = 0
    while filled < count:
        after = (step_in_ext + ext(t)).astype(SINGLE)
        step = ext(after) - ext(t)
        if step == 0:  # t + dt rounds back to t: t has stopped
            out[filled:] = t
            break
        _, exponent = np.frexp(after)
        room = int(np.ceil((EXT(2) ** int(exponent) - ext(after)) / step)) + 1
        length = min(count - filled, max(1, room))
        run = (ext(after) + step * np.arange(length, dtype=EXT)).astype(SINGLE)
        before = np.concatenate(([t], run[:-1]))
        right = (step_in_ext + before.astype(EXT)).astype(SINGLE) == run
        if not right.all():
            length = int(np.argmin(right))  # at least 1: run[0] is a step by construction
        out[filled:filled + length] = run[:length]
        filled += length
        t = run[length - 1]
    return out


# ------------------------------------------------------------------------------------------
# The dots, many at a time.

DOT_STEPS = [
    "the store of s at the batch's start",
    "the sum for s", "the store of s", "the division for u", "the store of u",
    "the sum for x", "the store of x", "the sum for y", "the store of y as single",
    "the conversion of y", "the conversion of x",
]
FIRST_STEP_AFTER_THE_SINES = DOT_STEPS.index("the sum for x")


@dataclass
class Scale:
    pen: SINGLE  # P
    centre_x: SINGLE  # cx, cy: the screen's centre, whole numbers
    centre_y: SINGLE
    fixed_radius: SINGLE  # A
    rolling_radius: SINGLE  # B
    centre_distance: DOUBLE  # D


@dataclass
class Dots:
    """Per dot, in the order drawn: its number (from 1) and colour, its first fault and the step
    of it, its pixel, whether its angle was lost, and whether the program's sines could put it
    on another pixel (and which)."""
    number: np.ndarray
    colour: np.ndarray
    fault: np.ndarray
    fault_step: np.ndarray
    column: np.ndarray
    row: np.ndarray
    lost: np.ndarray
    uncertain: np.ndarray
    other_column: np.ndarray
    other_row: np.ndarray
    fault_uncertain: np.ndarray  # whether a fault happens hangs on the sines' last bits
    too_unsure: np.ndarray  # the sines could move the dot by more than a pixel

    def take(self, where) -> Dots:
        return Dots(*(getattr(self, name)[where] for name in self.__dataclass_fields__))

    def put(self, where, other: Dots) -> None:
        for name in self.__dataclass_fields__:
            getattr(self, name)[where] = getattr(other, name)

    def visible_part(self, screen_mode: Mode) -> Dots:
        """The dots that leave a mark, for a stretch with no lost angle and no fault: the last
        dot on each pixel of the screen, and every dot whose pixel is unsure. Drawn in order
        they leave the screen as the whole stretch does."""
        on_screen = np.flatnonzero((self.column >= 0) & (self.column < screen_mode.width)
                                   & (self.row >= 0) & (self.row < screen_mode.height))
        places = (self.row * screen_mode.width + self.column)[on_screen]
        _, from_the_end = np.unique(places[::-1], return_index=True)
        keep = np.zeros(self.number.shape, dtype=bool)
        keep[on_screen[::-1][from_the_end]] = True
        return self.take(np.flatnonzero(keep | self.uncertain))


def trig_error(angle, fast: bool):
    """How far the program's sine and cosine of these angles may lie from these ones; of 0
    they are exactly 0 and 1 in any implementation."""
    magnitude = np.abs(np.asarray(angle, dtype=DOUBLE))
    error = TRIG_BASE_ERROR + TRIG_ERROR_PER_RADIAN * magnitude
    return np.where(magnitude == 0, 0.0, error + (FAST_TRIG_ERROR if fast else 0.0))


def cos_sin(angle, fast: bool):
    if fast:
        as_double = np.asarray(angle, dtype=DOUBLE)
        return ext(np.cos(as_double)), ext(np.sin(as_double))
    return np.cos(ext(angle)), np.sin(ext(angle))


def place_dots(scale: Scale, u, t, early_faults, number, colour, fast: bool) -> Dots:
    """x, y, their faults and their pixels for dots with these angles, the sines taken in
    double (`fast`) or extended precision, and how sure each pixel is."""
    lost = np.abs(ext(u)) > LOST_ANGLE
    cos_u, sin_u = cos_sin(np.where(lost, 0, u), fast)
    cos_u = np.where(lost, EXT(0), cos_u)  # a lost angle's sine and cosine are 0
    sin_u = np.where(lost, EXT(0), sin_u)
    cos_t, sin_t = cos_sin(t, fast)
    pen, distance = scale.pen, scale.centre_distance

    # x <- ((P * cos u) + (cos t * D)) + cx, stored as single.
    pen_cos, f1 = multiply(pen, cos_u)
    cos_d, f2 = multiply(cos_t, distance)
    x_sum, f3 = add(pen_cos, cos_d)
    x_ext, f4 = add(x_sum, scale.centre_x)
    x, x_store = store_single(x_ext)
    # y <- ((P * sin u) - (sin t * D)) + cy, kept extended; its single is tested for overflow.
    pen_sin, f5 = multiply(pen, sin_u)
    sin_d, f6 = multiply(sin_t, distance)
    y_sum, f7 = subtract(pen_sin, sin_d)
    y, f8 = add(y_sum, scale.centre_y)
    _, y_store = store_single(y)

    steps = list(early_faults) + [
        first_fault(f1, f2, f3, f4), x_store, first_fault(f5, f6, f7, f8), y_store,
        conversion_fault(y), conversion_fault(x),
    ]
    steps = np.stack([np.broadcast_to(step, lost.shape) for step in steps])
    fault_step = np.argmax(steps != 0, axis=0)
    fault = np.take_along_axis(steps, fault_step[None, :], axis=0)[0]

    # The program's sines may lie this far from these, and then its roundings of the sums
    # may differ by a few units in their last place. Where both terms are exact (a lost or
    # zero angle, D = 0) the program's x and y are these.
    with np.errstate(all="ignore"):
        pen_spread = np.abs(ext(pen)) * ext(np.where(lost, 0, trig_error(u, fast)))
        distance_spread = np.abs(ext(distance)) * ext(trig_error(t, fast))
        rounding = (np.abs(ext(pen)) + np.abs(ext(distance)) + abs(ext(scale.centre_x))
                    + abs(ext(scale.centre_y)) + 1) * EXT(2.0**-60)
        spread = pen_spread + distance_spread
        spread = np.where(spread > 0, spread + rounding, EXT(0))
        x_low, x_high = store_single(x_ext - spread)[0], store_single(x_ext + spread)[0]
        y_low, y_high = y - spread, y + spread
    fault_uncertain = (
        (np.isinf(x_low) != np.isinf(x_high))
        | (store_single(y_low)[1] != store_single(y_high)[1])
        | (conversion_fault(y_low) != conversion_fault(y_high))
        | (conversion_fault(x_low) != conversion_fault(x_high))
    ) & (fault_step >= FIRST_STEP_AFTER_THE_SINES)
    column, row = coordinate(x), coordinate(y)
    columns = coordinate(x_low), coordinate(x_high)
    rows = coordinate(y_low), coordinate(y_high)
    return Dots(
        number=number, colour=colour, fault=fault, fault_step=fault_step, column=column,
        row=row, lost=lost,
        uncertain=(columns[0] != columns[1]) | (rows[0] != rows[1]),
        other_column=np.where(columns[0] != column, columns[0], columns[1]),
        other_row=np.where(rows[0] != row, rows[0], rows[1]),
        fault_uncertain=fault_uncertain,
        too_unsure=spread >= 0.5,
    )


def plot_batches(scale: Scale, screen_mode: Mode, t_start: SINGLE, colours: np.ndarray,
                 first_number: int) -> tuple[Dots, SINGLE]:
    """The dots of batches drawn in these colours, t standing at `t_start` before them and the
    first dot numbered `first_number`; and t after them."""
    count = colours.size
    t = centre_angles(t_start, count * DOTS_PER_BATCH).reshape(count, DOTS_PER_BATCH)
    t_before = np.concatenate(([t_start], t[:-1, -1]))
    distance = scale.centre_distance

    # s <- t * D at the start of each batch; ds <- D * 0.0628318 (the double), once a batch.
    product, f_product = multiply(t_before, distance)
    s, f_start = store_double(product)
    start_faults = np.zeros((count, DOTS_PER_BATCH), dtype=np.int64)
    start_faults[:, 0] = first_fault(f_product, f_start)
    arc_step = checked("the store of ds", store_double(multiply(distance, ARC_STEP_FACTOR)[0]))
    arcs = np.empty((count, DOTS_PER_BATCH), dtype=DOUBLE)
    sum_faults = np.empty((count, DOTS_PER_BATCH), dtype=np.int64)
    store_faults = np.empty((count, DOTS_PER_BATCH), dtype=np.int64)
    for k in range(DOTS_PER_BATCH):  # s <- ds + s, stored as double
        total, sum_faults[:, k] = add(arc_step, s)
        s, store_faults[:, k] = store_double(total)
        arcs[:, k] = s
    quotient, f_divide = divide(arcs, scale.rolling_radius)  # u <- s / B, stored as double
    u, f_u = store_double(quotient)

    u, t = u.ravel(), t.ravel()
    early = [start_faults.ravel(), sum_faults.ravel(), store_faults.ravel(), f_divide.ravel(),
             f_u.ravel()]
    number = first_number + np.arange(u.size, dtype=np.int64)
    colour = np.repeat(colours, DOTS_PER_BATCH)
    with np.errstate(all="ignore"):
        fast = np.isfinite(u)
        dots = place_dots(scale, u, t, early, number, colour, fast=True)
        # Worked again with the extended sines: the dots that the double ones leave unsure,
        # and those whose angles are no numbers.
        again = np.flatnonzero(dots.uncertain | dots.fault_uncertain | ~fast)
        if again.size:
            dots.put(again, place_dots(scale, u[again], t[again], [f[again] for f in early],
                                       number[again], colour[again], fast=False))
    if not (dots.fault.any() or dots.lost.any() or dots.fault_uncertain.any()
            or dots.too_unsure.any()):
        dots = dots.visible_part(screen_mode)
    return dots, t[-1]


def _plot_stretch(job) -> Dots:
    dots, _ = plot_batches(*job)
    return dots


# ------------------------------------------------------------------------------------------
# The screen, with the console's text drawn into it and the scrolling that text causes.


class Screen:
    """The screen as the plot leaves it, built a stretch at a time.

    The text cursor counts the line feeds since the screen was cleared. A line feed moves the
    cursor down a row or, on the last row, scrolls the screen up one; either way the cursor's
    row counted from the top of all that was written since the clear (its canvas row) grows by
    one, so a cell's canvas row is simply the number of line feeds before it, and the screen
    shows the canvas from row `scrolls` on. A stretch of drawing and writing is laid out on
    the canvas in the order it was done, then shifted into place once."""

    def __init__(self, screen_mode: Mode):
        self.mode = screen_mode
        self.pixels = np.zeros((screen_mode.height, screen_mode.width), dtype=np.int64)
        self.ambiguous = np.zeros_like(self.pixels, dtype=bool)
        self.line_feeds = 0
        self.column = 0

    @property
    def scrolls(self) -> int:
        return max(0, self.line_feeds - (self.mode.text_rows - 1))

    def clear(self) -> None:
        self.pixels[:] = 0
        self.ambiguous[:] = False
        self.line_feeds = 0
        self.column = 0

    def _scroll_to(self, scrolls: int) -> None:
        """Scrolls the screen up until it has scrolled `scrolls` rows since the clear; the rows
        that come in at the bottom are colour 0."""
        shift = (scrolls - self.scrolls) * self.mode.cell_height
        height = self.mode.height
        if shift > 0:
            for plane in (self.pixels, self.ambiguous):
                if shift < height:
                    plane[:height - shift] = plane[shift:].copy()
                plane[max(0, height - shift):] = 0

    def _cells(self, text: bytes) -> list[tuple[int, int, int]]:
        """Moves the cursor through `text`; the cells it paints, as (canvas row, column,
        character)."""
        cells = []
        for character in text:
            if character == ord("\r"):
                self.column = 0
            elif character == ord("\n"):
                self.line_feeds += 1
            elif 0x20 <= character < 0x7F:
                cells.append((self.line_feeds, self.column, character))
                self.column += 1
                if self.column == self.mode.text_columns:  # the last column wraps
                    self.column = 0
                    self.line_feeds += 1
            else:
                raise ValueError(f"no model for the console character {character:#x}")
        return cells

    def _paint_cells(self, cells, scrolls: int) -> None:
        height, width = self.mode.cell_height, self.mode.cell_width
        rows, columns = np.arange(height)[:, None], np.arange(width)[None, :]
        for canvas_row, column, character in cells:
            top = (canvas_row - scrolls) * height
            if top >= 0:
                left = column * width
                glyph = glyph_value(character, rows, columns)
                self.pixels[top:top + height, left:left + width] = glyph

    def _paint_pixels(self, columns, rows, colours, canvas_shift, scrolls: int, ambiguous=None):
        """Dots in the order drawn, each at its row plus the pixel rows scrolled when it was
        drawn; a later dot on a pixel wins. _setpixel clips."""
        on_screen = ((columns >= 0) & (columns < self.mode.width)
                     & (rows >= 0) & (rows < self.mode.height))
        final_rows = rows + canvas_shift - scrolls * self.mode.cell_height
        keep = on_screen & (final_rows >= 0)
        places = (final_rows * self.mode.width + columns)[keep]
        if ambiguous is not None:
            self.ambiguous.reshape(-1)[places] = True
            return
        latest_first = places[::-1]
        unique_places, index_from_end = np.unique(latest_first, return_index=True)
        self.pixels.reshape(-1)[unique_places] = colours[keep][::-1][index_from_end]

    def write(self, text: bytes) -> None:
        """Console text at the cursor."""
        start = self.line_feeds
        cells = self._cells(text)
        end, self.line_feeds = self.line_feeds, start
        final_scrolls = max(0, end - (self.mode.text_rows - 1))
        self._scroll_to(final_scrolls)
        self.line_feeds = end
        self._paint_cells(cells, final_scrolls)

    def draw_line(self, x0: int, y0: int, x1: int, y1: int, colour: int) -> None:
        """A straight line, both ends included, only its pixels on the screen. The plot draws
        only vertical and horizontal ones."""
        if x0 == x1:
            ys = np.arange(min(y0, y1), max(y0, y1) + 1)
            xs = np.full_like(ys, x0)
        elif y0 == y1:
            xs = np.arange(min(x0, x1), max(x0, x1) + 1)
            ys = np.full_like(xs, y0)
        else:
            raise ValueError("the reference draws only vertical and horizontal lines")
        self._paint_pixels(xs, ys, np.full_like(xs, colour), self.scrolls * self.mode.cell_height,
                           self.scrolls)

    def draw_dots(self, dots: Dots) -> None:
        """Dots in order, each lost one writing its two report lines just before it is drawn."""
        if self.column != 0 and dots.lost.any():
            raise ValueError("no model for lost-angle reports that start inside a line")
        start = self.line_feeds
        lines_before = start + 2 * np.cumsum(dots.lost)
        rows_less_one = self.mode.text_rows - 1
        scrolls_before = np.maximum(0, lines_before - rows_less_one)
        end = int(lines_before[-1]) if lines_before.size else start
        final_scrolls = max(0, end - rows_less_one)
        self._scroll_to(final_scrolls)
        self.line_feeds = end
        shift = scrolls_before * self.mode.cell_height

        # The report lines still in view, each painted after the dots drawn before it.
        first_visible = max(start, final_scrolls)
        writers = np.flatnonzero(dots.lost)
        drawn = 0
        for line in range(first_visible, end):
            writer = int(writers[(line - start) // 2])
            self._paint_pixels(dots.column[drawn:writer], dots.row[drawn:writer],
                               dots.colour[drawn:writer], shift[drawn:writer], final_scrolls)
            drawn = max(drawn, writer)
            text = COS_REPORT if (line - start) % 2 == 0 else SIN_REPORT
            self._paint_cells([(line, column, character)
                               for column, character in enumerate(text.rstrip(b"\r\n"))],
                              final_scrolls)
        self._paint_pixels(dots.column[drawn:], dots.row[drawn:], dots.colour[drawn:],
                           shift[drawn:], final_scrolls)
        # A dot near a pixel edge may land on either side, in x, in y or in both.
        unsure = np.flatnonzero(dots.uncertain)
        for columns in (dots.column, dots.other_column):
            for rows in (dots.row, dots.other_row):
                self._paint_pixels(columns[unsure], rows[unsure], None, shift[unsure],
                                   final_scrolls, ambiguous=True)


# ------------------------------------------------------------------------------------------
# The whole run.


@dataclass
class Outcome:
    mode: Mode
    screen: np.ndarray  # colour indices, or glyph values (negative) in painted text cells
    ambiguous: np.ndarray  # pixels that a dot near a pixel edge may or may not have drawn
    stdout: bytes
    stderr: bytes
    status: int
    fault: Fault | None
    dots: int  # dots drawn

    def rgb(self) -> np.ndarray:
        """The screen as 0xRRGGBB, painted text cells left as their glyph values."""
        palette = np.array(self.mode.palette, dtype=np.int64)
        return np.where(self.screen >= 0, palette[np.maximum(self.screen, 0)], self.screen)


def set_colour(index: int, screen_mode: Mode) -> int:
    """_setcolor: an index out of range is taken as the highest."""
    return index if 0 <= index <= screen_mode.colours - 1 else screen_mode.colours - 1


def batch_colours(count: int, screen_mode: Mode) -> np.ndarray:
    """The first batch in the highest index, then the counter, from 2, wrapping to 0."""
    colours = np.empty(count, dtype=np.int64)
    colour = set_colour(screen_mode.colours - 1, screen_mode)
    counter = 1
    for batch in range(count):
        colours[batch] = colour
        counter += 1
        if counter > screen_mode.colours - 2:
            counter = 0
        colour = set_colour(counter, screen_mode)
    return colours


class Run:
    """What a run has left so far: the screen, the streams, the dots drawn."""

    def __init__(self, screen_mode: Mode):
        self.mode = screen_mode
        self.screen = Screen(screen_mode)
        self.stdout = b""
        self.stderr = b""
        self.dots = 0

    def print(self, text: bytes) -> None:
        self.stdout += text
        self.screen.write(text)

    def report(self, text: bytes) -> None:
        self.stderr += text
        self.screen.write(text)

    def draw(self, dots: Dots, count: int) -> None:
        """A stretch of `count` dots, of which `dots` leave a mark."""
        self.screen.draw_dots(dots)
        self.stderr += (COS_REPORT + SIN_REPORT) * int(dots.lost.sum())
        self.dots += count

    def end(self, fault: Fault | None = None) -> Outcome:
        if fault:
            self.report(fault.report)
        return Outcome(self.mode, self.screen.pixels, np.argwhere(self.screen.ambiguous),
                       self.stdout, self.stderr, 128 + fault.number if fault else 0, fault,
                       self.dots)


def centre_of(screen_mode: Mode) -> tuple[SINGLE, SINGLE]:
    """cx, cy: half the screen's size less one, the halving an integer one."""
    return SINGLE(screen_mode.width // 2 - 1), SINGLE(screen_mode.height // 2 - 1)


def scale_of(screen_mode: Mode, circle_ratio: SINGLE, pen_position: SINGLE) -> Scale:
    """The radii from the screen height and the replies: a kept extended, A and B singles (B
    from a, not A), D their difference as a double."""
    numerator = checked("a: R * height", multiply(circle_ratio, screen_mode.height))
    numerator = checked("a: * 0.5", multiply(numerator, 0.5))
    denominator = checked("a: R + P", add(circle_ratio, pen_position))
    denominator = checked("a: - 1.0", subtract(denominator, 1.0))
    a = checked("a: the division", divide(numerator, denominator))
    fixed_radius = checked("the store of A", store_single(a))
    rolling = checked("B: a / R", divide(a, circle_ratio))  # from a, not A
    rolling_radius = checked("the store of B", store_single(rolling))
    difference, _ = subtract(fixed_radius, rolling_radius)  # of two finite singles: no fault
    centre_distance = checked("the store of D", store_double(difference))
    return Scale(pen_position, *centre_of(screen_mode), fixed_radius, rolling_radius,
                 centre_distance)


def run_plot(screen_mode: Mode, ratio_text: str, pen_text: str, batches: int) -> Outcome:
    """The plotter's run in `screen_mode` with these replies, ended by a key once `batches`
    batches have been drawn, or by a fault before."""
    run = Run(screen_mode)

    # Parameter entry: the prompts are console text on the graphics screen.
    try:
        run.print(FIRST_PROMPT)
        circle_ratio = read_reply(ratio_text, "the read of the circle ratio")
        run.print(SECOND_PROMPT)
        pen_position = read_reply(pen_text, "the read of the pen position")
    except Fault as fault:
        return run.end(fault)

    # Axes and scale. The axes' far ends lie one beyond the screen; the line clips them.
    run.screen.clear()
    axes = set_colour(AXES_COLOUR, screen_mode)
    column, row = (int(coordinate(centre)) for centre in centre_of(screen_mode))
    run.screen.draw_line(column, 0, column, screen_mode.height, axes)
    run.screen.draw_line(0, row, screen_mode.width, row, axes)
    try:
        scale = scale_of(screen_mode, circle_ratio, pen_position)
    except Fault as fault:
        return run.end(fault)
    if batches == 0:  # a key is already pending
        return run.end()

    # Plotting, a stretch of batches at a time; long runs spread their stretches over several
    # processes, each stretch starting from the t that the ones before it leave.
    colours = batch_colours(batches, screen_mode)
    jobs = []
    t = SINGLE(0)
    for first in range(0, batches, CHUNK_BATCHES):
        stretch = colours[first:first + CHUNK_BATCHES]
        jobs.append((scale, screen_mode, t, stretch, first * DOTS_PER_BATCH + 1))
        if first + CHUNK_BATCHES < batches:
            t = centre_angles(t, stretch.size * DOTS_PER_BATCH)[-1]
    if processes_for(batches) > 1:
        with ProcessPoolExecutor(processes_for(batches),
                                 mp_context=multiprocessing.get_context("fork")) as pool:
            return draw_stretches(run, jobs, pool.map(_plot_stretch, jobs))
    return draw_stretches(run, jobs, map(_plot_stretch, jobs))


def processes_for(batches: int) -> int:
    """The processes a run of this many batches is spread over."""
    stretches = -(-batches // CHUNK_BATCHES)
    return min(WORKERS, os.cpu_count() or 1) if stretches > 2 else 1


def draw_stretches(run: Run, jobs, stretches) -> Outcome:
    """Draws the stretches of dots in order, up to the first fault."""
    for job, dots in zip(jobs, stretches):
        faulted = np.flatnonzero(dots.fault)
        end = int(faulted[0]) if faulted.size else dots.fault.size
        if dots.fault_uncertain[:end + 1].any():
            raise ArithmeticError("a fault hangs on the last bits of a sine: choose another case")
        if dots.too_unsure[:end].any():
            raise ArithmeticError("the program's sines could move a dot by a pixel or more: "
                                  "choose another case")
        if not faulted.size:
            run.draw(dots, job[3].size * DOTS_PER_BATCH)
            continue
        run.draw(dots.take(slice(0, end)), end)
        if dots.lost[end] and dots.fault_step[end] >= FIRST_STEP_AFTER_THE_SINES:
            # The faulting dot got as far as its sines: their reports come before the fault's.
            run.report(COS_REPORT + SIN_REPORT)
        return run.end(Fault(int(dots.fault[end]), DOT_STEPS[int(dots.fault_step[end])],
                             int(dots.number[end])))
    return run.end()


# ------------------------------------------------------------------------------------------


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mode", type=int, choices=[18, 16, 14, 4], required=True)
    parser.add_argument("--colours", type=int, choices=[16, 4])
    parser.add_argument("--ratio", required=True, help="the first reply, as typed")
    parser.add_argument("--pen", required=True, help="the second reply, as typed")
    parser.add_argument("--batches", type=int, required=True)
    parser.add_argument("--save-screen", help="write the screen here (.npy)")
    arguments = parser.parse_args()
    result = run_plot(mode(arguments.mode, arguments.colours), arguments.ratio, arguments.pen,
                      arguments.batches)
    if arguments.save_screen:
        np.save(arguments.save_screen, result.screen)
    print(json.dumps({
        "status": result.status,
        "fault": str(result.fault) if result.fault else None,
        "dots": result.dots,
        "lit_pixels": int(np.count_nonzero(result.screen)),
        "ambiguous_pixels": len(result.ambiguous),
        "stdout": result.stdout.decode(),
        "stderr_bytes": len(result.stderr),
        "stderr_end": result.stderr[-120:].decode(),
    }, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
