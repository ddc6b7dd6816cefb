#!/usr/bin/env python3
"""Checks of the reference model itself, against plainer working and the worked values: the
whole-screen tests are only as good as it.

    python3 -m pytest reference_model_test.py
"""

from fractions import Fraction

import pytest

np = pytest.importorskip("numpy", reason="the reference model needs numpy (Debian: python3-numpy)")

import plot_reference as ref  # noqa: E402

EXT, SINGLE, DOUBLE = ref.EXT, ref.SINGLE, ref.DOUBLE


def exact_coordinate(value: EXT) -> int:
    """Truncation toward zero and the low 16 bits, in Python integers."""
    numerator, denominator = value.as_integer_ratio()
    whole = abs(numerator) // denominator * (1 if numerator >= 0 else -1)
    low = whole & 0xFFFF
    return low - 0x10000 if low >= 0x8000 else low


def plain_plot(screen_mode, ratio, pen, batches):
    """The plot one dot at a time in extended scalars, with the accurate sines: the pixels in
    the order drawn, and whether each angle was lost."""
    scale = ref.scale_of(screen_mode, ref.read_reply(ratio, "R"), ref.read_reply(pen, "P"))
    D, B, P = EXT(scale.centre_distance), EXT(scale.rolling_radius), EXT(scale.pen)
    cx, cy = EXT(scale.centre_x), EXT(scale.centre_y)
    arc_step = DOUBLE(D * EXT(ref.ARC_STEP_FACTOR))
    t = SINGLE(0)
    dots = []
    for _ in range(batches):
        s = DOUBLE(EXT(t) * D)
        for _ in range(ref.DOTS_PER_BATCH):
            s = DOUBLE(EXT(arc_step) + EXT(s))
            t = SINGLE(EXT(ref.ANGLE_STEP) + EXT(t))
            u = DOUBLE(EXT(s) / B)
            lost = abs(EXT(u)) > EXT(2) ** 31
            cos_u, sin_u = (EXT(0), EXT(0)) if lost else (np.cos(EXT(u)), np.sin(EXT(u)))
            x = SINGLE(((P * cos_u) + (np.cos(EXT(t)) * D)) + cx)
            y = ((P * sin_u) - (np.sin(EXT(t)) * D)) + cy
            dots.append((exact_coordinate(EXT(x)), exact_coordinate(y), bool(lost), u))
    return dots


# The centre's angle t, a single stepped by the angle step.

@pytest.mark.parametrize("start, count", [(0.0, 300000), (2.0**20 - 3.0, 5000),
                                          (2.0**21 - 1.0, 40), (0.5 - 2.0**-25, 100)])
def test_centre_angles_in_runs_agree_with_single_steps_across_binades_and_at_the_stop(start,
                                                                                      count):
    runs = ref.centre_angles(SINGLE(start), count)
    t = SINGLE(start)
    for i in range(count):
        t = SINGLE(EXT(ref.ANGLE_STEP) + EXT(t))
        assert runs[i] == t, f"from {start}, step {i + 1}"


def test_t_stops_at_two_to_the_21_and_steps_by_an_eighth_below():
    angles = ref.centre_angles(SINGLE(2.0**21 - 0.5), 10)
    assert list(angles[:4]) == [2.0**21 - 0.375, 2.0**21 - 0.25, 2.0**21 - 0.125, 2.0**21]
    assert (angles[3:] == 2.0**21).all()


# The coordinates' conversion.

def test_conversion_truncates_and_keeps_the_low_16_bits():
    values = [0.5, -0.5, -0.999, -1.5, 100.5 + 65536, -(100.5 + 65536), 32767.9, 32768.0,
              -32768.5, -32769.0, 2.0**62 + 3.0, -(2.0**62) - 1.0]
    values = [EXT(v) for v in values] + [EXT(2) ** 63 - 1, -(EXT(2) ** 63 - 1),
                                         EXT(2) ** 40 + EXT(0.75)]
    got = ref.coordinate(np.array(values, dtype=EXT))
    assert got.tolist() == [exact_coordinate(v) for v in values]
    assert got[:4].tolist() == [0, 0, 0, -1]
    assert got[4] == 100


def test_what_cannot_be_converted_is_invalid():
    values = np.array([EXT(2) ** 63, -(EXT(2) ** 63), np.inf, -np.inf, np.nan,
                       EXT(2) ** 63 - 1], dtype=EXT)
    assert ref.conversion_fault(values).tolist() == [1, 1, 1, 1, 1, 0]


# The replies.

@pytest.mark.parametrize("text", ["1e39", "-1e39", "3.4028236e38", "1.7976931348623157e308"])
def test_a_reply_too_large_for_a_single_is_an_overflow(text):
    with pytest.raises(ref.Fault) as raised:
        ref.read_reply(text, "R")
    assert raised.value.number == ref.OVERFLOW


@pytest.mark.parametrize("text, value", [("3.4028235e38", np.finfo(SINGLE).max),
                                         ("1.7976931348623159e308", np.inf),
                                         ("-1e400", -np.inf)])
def test_a_reply_beyond_the_largest_double_is_an_infinity(text, value):
    assert ref.read_reply(text, "R") == value


def test_the_text_is_rounded_to_double_and_then_to_single():
    # Halfway between two singles once rounded to double, just above it as a decimal.
    halfway = Fraction(1) + Fraction(1, 2**24)
    text = f"{float(halfway):.17g}1"
    assert Fraction(text) > halfway
    assert ref.read_reply(text, "R") == SINGLE(1.0)


# The worked values.

@pytest.mark.parametrize("ratio, pen, A, B, D", [
    ("3", "2", 180, 60, 120),
    ("2.5", "3", 133.3333282470703, 53.33333206176758, 79.99999618530273),
    ("1.1", "1.1", 220, 199.99998474121094, 20.000015258789062),
])
def test_the_scale_of_the_worked_rows(ratio, pen, A, B, D):
    scale = ref.scale_of(ref.mode(18), ref.read_reply(ratio, "R"), ref.read_reply(pen, "P"))
    assert (float(scale.fixed_radius), float(scale.rolling_radius),
            float(scale.centre_distance)) == (A, B, D)


@pytest.mark.parametrize("ratio, pen, batches, dots, colour", [
    ("3", "2", 1, [(440, 231), (439, 224), (438, 217)], 15),
    ("3", "2", 2, [(347, 123)], 2),
    ("2.5", "3", 1, [(401, 234), (401, 229), (400, 224)], 15),
    ("1.1", "1.1", 1, [(340, 237), (339, 236), (339, 235)], 15),
])
def test_the_first_dots_of_the_worked_rows(ratio, pen, batches, dots, colour):
    screen = ref.run_plot(ref.mode(18), ratio, pen, batches).screen
    for x, y in dots:
        assert screen[y, x] == colour, f"({x}, {y})"


def test_colour_cycles():
    assert ref.batch_colours(18, ref.mode(18)).tolist() == [15] + list(range(2, 15)) + [0, 1, 2, 3]
    assert ref.batch_colours(8, ref.mode(4)).tolist() == [3, 2, 0, 1, 2, 0, 1, 2]


# The dots against plainer working.

@pytest.mark.parametrize("mode_number, colours, ratio, pen, batches", [
    (18, None, "1.1", "1.1", 40),
    (18, None, "-2.5", "3", 30),
    (18, None, "3.7", "123456.7", 60),
    (16, 4, "7", "12.5", 20),
    (14, None, "3.3", "7", 20),
    (4, None, "4.4", "1.9", 20),
])
def test_screens_in_each_mode_and_far_off_the_screen(mode_number, colours, ratio, pen, batches):
    screen_mode = ref.mode(mode_number, colours)
    outcome = ref.run_plot(screen_mode, ratio, pen, batches)
    expected = np.zeros_like(outcome.screen)
    column, row = (int(c) for c in ref.coordinate(np.array(ref.centre_of(screen_mode))))
    expected[:, column] = expected[row, :] = ref.set_colour(4, screen_mode)
    batch_colours = ref.batch_colours(batches, screen_mode)
    for n, (x, y, _, _) in enumerate(plain_plot(screen_mode, ratio, pen, batches)):
        if 0 <= x < screen_mode.width and 0 <= y < screen_mode.height:
            expected[y, x] = batch_colours[n // ref.DOTS_PER_BATCH]
    unsure = np.zeros(expected.shape, dtype=bool)
    if len(outcome.ambiguous):
        unsure[tuple(outcome.ambiguous.T)] = True
    differ = (outcome.screen != expected) & ~unsure
    assert not differ.any(), np.argwhere(differ)[:5].tolist()


def test_long_runs_in_several_processes_draw_what_one_process_draws(monkeypatch):
    with monkeypatch.context() as patched:
        patched.setattr(ref, "CHUNK_BATCHES", 7)
        split = ref.run_plot(ref.mode(18), "2.5", "3", 40)
    whole = ref.run_plot(ref.mode(18), "2.5", "3", 40)
    assert (split.screen == whole.screen).all()
    assert split.dots == whole.dots


def test_the_edge_case_has_an_angle_of_exactly_two_to_the_31():
    dots = plain_plot(ref.mode(18), "683565888", "-19347546", 3)
    assert EXT(dots[49][3]) == EXT(2) ** 31
    assert not dots[49][2]
    assert all(lost for _, _, lost, _ in dots[50:])
    assert not any(lost for _, _, lost, _ in dots[:49])


# The faults.

def faulty_run(ratio, pen):
    return ref.run_plot(ref.mode(18), ratio, pen, 5)


@pytest.mark.parametrize("ratio, pen, number, step, dot", [
    ("3", "1e400", ref.INVALID, "the division for u", 1),
    ("3", "1e19", ref.INVALID, "the conversion of x", 1),
    ("1e20", "-1e20", ref.INVALID, "the conversion of y", 1),
    ("3", "-2", ref.DIVIDE_BY_ZERO, "a: the division", 0),
    ("1", "1e-30", ref.DIVIDE_BY_ZERO, "a: the division", 0),
    ("0", "2", ref.INVALID, "B: a / R", 0),
    ("1e37", "-1e37", ref.OVERFLOW, "the store of A", 0),
    ("1e39", "2", ref.OVERFLOW, "the read of the circle ratio", 0),
    ("1e309", "-1e309", ref.INVALID, "a: R + P", 0),
])
def test_each_fault_at_its_step(ratio, pen, number, step, dot):
    outcome = faulty_run(ratio, pen)
    assert (outcome.fault.number, outcome.fault.step, outcome.fault.dot) == (number, step, dot)
    assert outcome.status == 128 + number
    assert outcome.stderr.endswith(outcome.fault.report)


def test_a_lost_angle_is_reported_before_the_fault_of_its_dot():
    outcome = faulty_run("1e20", "-1e20")
    assert outcome.stderr == ref.COS_REPORT + ref.SIN_REPORT + outcome.fault.report


def test_the_report_text():
    assert ref.Fault(ref.DIVIDE_BY_ZERO, "x").report == (
        b"\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n")


# The text.

def naive_screen(screen_mode, events):
    """Text and dots drawn one at a time, scrolling the whole screen at each line feed."""
    pixels = np.zeros((screen_mode.height, screen_mode.width), dtype=np.int64)
    row = column = 0
    cell_h, cell_w = screen_mode.cell_height, screen_mode.cell_width
    for kind, value in events:
        if kind == "dot":
            x, y, colour = value
            if 0 <= x < screen_mode.width and 0 <= y < screen_mode.height:
                pixels[y, x] = colour
            continue
        for character in value:
            if character == ord("\r"):
                column = 0
            elif character == ord("\n"):
                if row + 1 < screen_mode.text_rows:
                    row += 1
                else:
                    pixels = np.concatenate(
                        [pixels[cell_h:], np.zeros((cell_h, screen_mode.width), dtype=np.int64)])
            else:
                rows, columns = np.arange(cell_h)[:, None], np.arange(cell_w)[None, :]
                pixels[row * cell_h:(row + 1) * cell_h, column * cell_w:(column + 1) * cell_w] = \
                    ref.glyph_value(character, rows, columns)
                column += 1
    return pixels


@pytest.mark.parametrize("mode_number", [18, 4])
def test_reports_and_dots_scroll_as_when_drawn_one_at_a_time(mode_number):
    screen_mode = ref.mode(mode_number)
    rng = np.random.default_rng(7)
    count = 900
    lost = rng.random(count) < 0.08
    lost[600:] = rng.random(300) < 0.9
    columns = rng.integers(-20, screen_mode.width + 20, count)
    rows = rng.integers(-20, screen_mode.height + 20, count)
    colours = rng.integers(0, screen_mode.colours, count)
    zeros = np.zeros(count, dtype=np.int64)
    dots = ref.Dots(number=np.arange(1, count + 1), colour=colours, fault=zeros,
                    fault_step=zeros, column=columns, row=rows, lost=lost,
                    uncertain=zeros.astype(bool), other_column=columns, other_row=rows,
                    fault_uncertain=zeros.astype(bool), too_unsure=zeros.astype(bool))
    for stretches in ([slice(0, count)], [slice(0, 250), slice(250, 610), slice(610, count)]):
        screen = ref.Screen(screen_mode)
        screen.write(b"Circle ratio (>=1: ")
        screen.clear()
        for part in stretches:
            screen.draw_dots(dots.take(part))
        screen.write(ref.Fault(ref.INVALID, "x").report)
        events = []
        for i in range(count):
            if lost[i]:
                events.append(("text", ref.COS_REPORT + ref.SIN_REPORT))
            events.append(("dot", (columns[i], rows[i], colours[i])))
        events.append(("text", ref.Fault(ref.INVALID, "x").report))
        expected = naive_screen(screen_mode, events)
        assert (screen.pixels == expected).all(), f"{len(stretches)} stretches"


def test_prompts_wrap_at_the_last_column():
    screen = ref.Screen(ref.mode(4))
    screen.write(b"x" * 41)
    assert screen.line_feeds == 1
    assert ref.glyph_of(int(screen.pixels[8, 0])) == (ord("x"), 0, 0)
