#!/usr/bin/env python3
"""Writes table.txt: decimal replies and the single that reading each one with "%f" must store.

The reader takes at most 64 characters of a number, rounds the text to the nearest double, and
stores the nearest single of that double (ties to even at both steps). At or beyond the largest
double it stores an infinity; between the largest single (as it rounds) and the largest double
the store is the overflow fault.

Every expected value here is worked out with exact rational arithmetic (fractions.Fraction),
independently of any C library: the double is cross-checked against Python's float(), which
rounds correctly, and the single against struct's conversion. A disagreement stops the script.

Each line of the table: reply <TAB> single <TAB> double <TAB> kind
  reply   the text typed, without its line end (longer than 64 characters: cut by the reader)
  single  the bits of the stored single, 8 hex digits, or "fault"
  double  the bits of the nearest double of the text the reader takes, 16 hex digits
  kind    what the case tests; "+not-direct" is added where rounding the text straight to
          single would give another single than rounding it through the double
Run it again after changing it: python3 tests/conversion/generate_table.py
"""

import math
import pathlib
import random
import struct
from fractions import Fraction

LONGEST_NUMBER = 64
# Generous bounds beyond which a number of at most 64 digits is surely zero or surely infinite,
# so that far-out exponents need no huge powers of ten.
SURELY_ZERO_EXPONENT = -400 - LONGEST_NUMBER
SURELY_INFINITE_EXPONENT = 400


class Format:
    def __init__(self, precision, min_exponent, max_exponent):
        self.precision = precision
        self.min_exponent = min_exponent  # of the smallest normal number
        self.max_exponent = max_exponent

    def smallest_denormal(self):
        return Fraction(2) ** (self.min_exponent - self.precision + 1)

    def largest(self):
        return (2 - Fraction(2) ** (1 - self.precision)) * Fraction(2) ** self.max_exponent


DOUBLE = Format(53, -1022, 1023)
SINGLE = Format(24, -126, 127)


def binary_exponent(x):
    """e with 2^e <= x < 2^(e+1), for x > 0."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if x < Fraction(2) ** e:
        e -= 1
    return e


def ulp(x, fmt):
    """The spacing of fmt's numbers at x >= 0 (x itself in the format's range)."""
    e = max(binary_exponent(x), fmt.min_exponent) if x > 0 else fmt.min_exponent
    return Fraction(2) ** (e - fmt.precision + 1)


def round_to(x, fmt):
    """The nearest number of fmt to x (ties to even); None beyond the largest (overflow)."""
    if x < 0:
        r = round_to(-x, fmt)
        return None if r is None else -r
    if x == 0:
        return Fraction(0)
    quantum = ulp(x, fmt)
    scaled = x / quantum
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    r = whole * quantum
    if r >= Fraction(2) ** (fmt.max_exponent + 1):
        return None
    return r


def single_bits(value, negative):
    """The bits of a single holding value (exactly representable, or None for infinity)."""
    sign = 0x80000000 if negative else 0
    if value is None:
        return sign | 0x7F800000
    value = abs(value)
    if value == 0:
        return sign
    e = binary_exponent(value)
    if e < SINGLE.min_exponent:
        significand = value / SINGLE.smallest_denormal()
        assert significand.denominator == 1
        return sign | significand.numerator
    significand = value / Fraction(2) ** (e - SINGLE.precision + 1)
    assert significand.denominator == 1
    return sign | ((e + 127) << 23) | (significand.numerator - (1 << 23))


def double_bits(value, negative):
    if value is None:
        return (0xFFF0000000000000 if negative else 0x7FF0000000000000)
    as_float = float(value)
    assert Fraction(as_float) == value
    if negative and value == 0:
        as_float = -0.0
    return struct.unpack("<Q", struct.pack("<d", as_float))[0]


def taken_text(reply):
    """The characters the reader takes as the number: sign, digits, point, digits and, after a
    digit, an exponent; at most 64 of them."""
    taken = []

    def take(allowed):
        position = len(taken)
        if position < LONGEST_NUMBER and position < len(reply) and reply[position] in allowed:
            taken.append(reply[position])
            return True
        return False

    def take_digits():
        any_digit = False
        while take("0123456789"):
            any_digit = True
        return any_digit

    take("+-")
    digits = take_digits()
    if take("."):
        digits = take_digits() or digits
    if digits and take("eE"):
        take("+-")
        take_digits()
    assert digits, reply
    return "".join(taken)


def exact_value(text):
    """The number a taken text stands for, exactly; None for surely infinite. An exponent mark
    without digits counts for nothing."""
    negative = text.startswith("-")
    body = text.lstrip("+-")
    mantissa, _, exponent_text = body.replace("E", "e").partition("e")
    whole, _, fraction = mantissa.partition(".")
    exponent_digits = exponent_text.lstrip("+-")
    exponent = int(exponent_digits) if exponent_digits else 0
    if exponent_text.startswith("-"):
        exponent = -exponent
    digits = (whole + fraction).lstrip("0")
    if not digits:
        return negative, Fraction(0)
    scale = exponent - len(fraction)
    if scale > SURELY_INFINITE_EXPONENT:
        return negative, None
    if scale + len(digits) < SURELY_ZERO_EXPONENT:
        return negative, Fraction(0)
    value = int(digits) * Fraction(10) ** scale
    return negative, -value if negative else value


def float_text(text):
    """The taken text as Python's float() reads it: an exponent mark without digits dropped."""
    body = text.rstrip("+-")
    if body[-1] in "eE":
        body = body[:-1]
    return body


class Row:
    def __init__(self, reply, kind):
        self.reply = reply
        text = taken_text(reply)
        negative, value = exact_value(text)
        double = None if value is None else round_to(value, DOUBLE)
        check_double(text, negative, double)
        self.double_hex = "%016x" % double_bits(double, negative)
        if double is None or abs(double) >= DOUBLE.largest():
            self.single = single_bits(None, negative)  # read as an infinity
        else:
            single = round_to(double, SINGLE)
            check_single(double, single)
            self.single = "fault" if single is None else single_bits(single, negative)
            direct = round_to(value, SINGLE)
            if single is not None and direct != single:
                kind += "+not-direct"
        self.kind = kind

    def line(self):
        single = self.single if self.single == "fault" else "%08x" % self.single
        return "%s\t%s\t%s\t%s" % (self.reply, single, self.double_hex, self.kind)


def check_double(text, negative, double):
    python = float(float_text(text))
    if double is None:
        ok = math.isinf(python)
    else:
        ok = not math.isinf(python) and Fraction(python) == double
    ok = ok and (math.copysign(1, python) < 0) == negative
    if not ok:
        raise SystemExit("float() disagrees on %r: %r against %r" % (text, python, double))


def check_single(double, single):
    try:
        packed = struct.unpack("<f", struct.pack("<f", float(double)))[0]
    except OverflowError:
        packed = None
    if (packed is None) != (single is None) or (single is not None and Fraction(packed) != single):
        raise SystemExit("struct disagrees on %r: %r against %r" % (double, packed, single))


# Decimal texts of exact values.

def exact_decimal(x):
    """The exact decimal of x (whose denominator has only the factors 2 and 5), shortest, in
    exponent form; None if it has no finite decimal."""
    negative = x < 0
    x = abs(x)
    if x == 0:
        return "-0" if negative else "0"
    d = x.denominator
    twos = fives = 0
    while d % 2 == 0:
        d //= 2
        twos += 1
    while d % 5 == 0:
        d //= 5
        fives += 1
    if d != 1:
        return None
    places = max(twos, fives)
    digits = str(x.numerator * 10 ** places // x.denominator)
    exponent = len(digits) - 1 - places
    digits = digits.rstrip("0")
    return sign_text(negative) + with_exponent(digits, exponent)


def positional_decimal(x):
    """The exact decimal of x >= 0, a binary fraction, without an exponent."""
    places = 0
    while (x * 10 ** places).denominator != 1:
        places += 1
    digits = str(x.numerator * 10 ** places // x.denominator).rjust(places + 1, "0")
    if places == 0:
        return digits
    return digits[:-places] + "." + digits[-places:]


def with_exponent(digits, exponent):
    """d.ddd e exponent, for a digit string whose first digit is not zero."""
    if len(digits) == 1:
        return "%se%d" % (digits, exponent)
    return "%s.%se%d" % (digits[0], digits[1:], exponent)


def sign_text(negative):
    return "-" if negative else ""


def significant(x, count):
    """x rounded to `count` significant decimal digits (to nearest), in exponent form."""
    negative = x < 0
    x = abs(x)
    exponent = len(str(x.numerator)) - len(str(x.denominator))
    # Correct the estimate so that 10^exponent <= x < 10^(exponent+1).
    while Fraction(10) ** exponent > x:
        exponent -= 1
    while Fraction(10) ** (exponent + 1) <= x:
        exponent += 1
    scaled = x / Fraction(10) ** (exponent - count + 1)
    whole = round(scaled)  # Fraction rounds half to even
    if whole == 10 ** count:
        whole //= 10
        exponent += 1
    return sign_text(negative) + with_exponent(str(whole), exponent)


def shortest(x, fmt):
    """The shortest decimal that rounds back to x in fmt."""
    for count in range(1, 30):
        text = significant(x, count)
        if round_to(exact_value(text)[1], fmt) == x:
            return text
    raise AssertionError(x)


def number_of(fmt, significand, exponent):
    return significand * Fraction(2) ** (exponent - fmt.precision + 1)


def random_value(rng, fmt, lowest_exponent=None, highest_exponent=None):
    """A random finite number of fmt, normal or denormal, over the exponents given."""
    low = fmt.min_exponent - 1 if lowest_exponent is None else lowest_exponent
    high = fmt.max_exponent if highest_exponent is None else highest_exponent
    e = rng.randint(low, high)
    if e < fmt.min_exponent:
        return rng.randint(1, 2 ** (fmt.precision - 1) - 1) * fmt.smallest_denormal()
    return number_of(fmt, rng.randint(2 ** (fmt.precision - 1), 2 ** fmt.precision - 1), e)


def texts_around(x, fmt):
    """Texts at x and its neighbours in fmt: each value's shortest and 17-digit decimals."""
    texts = []
    step = ulp(x, fmt)
    for neighbour in (x - step, x, x + step):
        if 0 < neighbour <= fmt.largest():
            texts.append(shortest(neighbour, fmt))
            texts.append(significant(neighbour, 17))
    return texts


def halfway_texts(low, fmt):
    """Texts at and just beside the midpoint above `low` in fmt: exact where short enough, and
    20- to 25-digit ones on either side."""
    middle = low + ulp(low, fmt) / 2
    texts = []
    exact = exact_decimal(middle)
    if exact is not None and len(exact) <= LONGEST_NUMBER:
        texts.append(exact)
    spacing = ulp(low, fmt)
    for count in (20, 25):
        for offset in (Fraction(-1, 1000), Fraction(1, 1000)):
            text = significant(middle + offset * spacing, count)
            texts.append(text)
    return texts


def double_rounding_texts(low):
    """Texts just beside a single's midpoint whose nearest double is that midpoint: rounded once
    they would go one way; rounded through the double they tie and go to even."""
    middle = low + ulp(low, SINGLE) / 2
    quarter = ulp(middle, DOUBLE) / 4
    texts = [shortest(middle, DOUBLE)]
    for offset in (-quarter, quarter):
        for count in (22, 30):
            text = significant(middle + offset, count)
            if round_to(exact_value(text)[1], DOUBLE) == middle:
                texts.append(text)
    return texts


def cut_replies(rng, text):
    """Replies longer than 64 characters made from `text`: digits that the cut drops, placed
    where they would have changed the value."""
    replies = []
    mantissa, mark, exponent = text.partition("e")
    if "." not in mantissa:
        mantissa += "."
    for filler in ("0", "9", "5"):
        extra = filler * max(0, LONGEST_NUMBER - len(mantissa) + rng.randint(1, 8))
        replies.append(mantissa + extra + "1" + mark + exponent)
    # The cut falls just after the exponent's mark or sign, or in its digits.
    digits = "".join(rng.choice("0123456789") for _ in range(LONGEST_NUMBER))
    head = ("1." + digits)[: rng.choice((LONGEST_NUMBER - 1, LONGEST_NUMBER - 2,
                                          LONGEST_NUMBER - 3, LONGEST_NUMBER - 4))]
    replies.append(head + "e-" + "7" * 5)
    return replies


def build_rows():
    rng = random.Random(20261222)
    rows = []

    def add(kind, replies, both_signs=False):
        """The replies, and for some (all, with both_signs) the same negated."""
        for reply in replies:
            rows.append(Row(reply, kind))
            negate = both_signs or rng.random() < 0.5
            if negate and not reply.startswith(("-", "+")):
                rows.append(Row("-" + reply, kind))

    add("named", [
        "0", "+0", "0.0", ".0", "0.", "000", "0e0", "0e999999999", "0.0e-99999", "1", "+1",
        "1.", ".5", "1e0", "1E+0", "1e-0", "1e", "1e+", "1e-", "1.5E", "0.1", "0.2", "0.3",
        "3", "2", "2.5", "1.1", "10", "100", "1e10", "1e19", "1e37", "1e38", "1e39",
        "3.4028234e38", "3.40282347e+38", "3.4028235e38", "3.40282357e38", "3.4028236e38",
        "3.4028235677973366e38", "3.4028235677973362e38", "1e308", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.797693134862315708e308", "1.7976931348623159e308",
        "1.797693134862315e308", "1e-38", "1.17549435e-38", "1.1754942e-38", "1.1754943e-38",
        "1e-45", "1.4e-45", "1.401298464324817e-45", "7e-46", "7.006492321624085e-46",
        "7.006492321624087e-46", "7.1e-46", "1e-46", "4.9e-324", "5e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "2.225073858507201e-308", "16777216", "16777217",
        "16777218", "16777219", "33554431", "9007199254740993", "9007199254740992.5",
    ], both_signs=True)

    add("far-out", [
        "1e-400", "1e400", "1e-99999", "9e99999", "123.456e-500", "0.000001e-320",
        "1000000e302", "1e+0000000000000000000000000000000000000000000000000000000010",
        "1e-000000000000000000000000000000000000000000000000000000000045",
        "1e4294967296", "1e-4294967296", "1e18446744073709551616", "1e-18446744073709551617",
        "0." + "0" * 50 + "1e-300", "1" + "0" * 50 + "e270", "1" + "0" * 50 + "e300",
    ], both_signs=True)

    for _ in range(120):
        x = random_value(rng, DOUBLE, -160, 140)
        add("double-halfway", halfway_texts(x, DOUBLE))
    for _ in range(100):
        x = random_value(rng, SINGLE)
        add("single-halfway", halfway_texts(x, SINGLE))
    for _ in range(150):
        x = random_value(rng, SINGLE)
        add("near-single-halfway", double_rounding_texts(x))

    for _ in range(300):
        # Over the double's whole range, and over the single's.
        x = random_value(rng, DOUBLE) if rng.random() < 0.4 else random_value(rng, DOUBLE, -150, 127)
        add("digits-17-20", [significant(x, rng.randint(17, 20))])
    for _ in range(200):
        # Digits at random, around the single's range mostly.
        count = rng.randint(17, 20)
        digits = str(rng.randint(10 ** (count - 1), 10 ** count - 1))
        add("digits-17-20", [with_exponent(digits, rng.randint(-50, 45))])
    for _ in range(200):
        x = random_value(rng, SINGLE)
        add("single-shortest", [shortest(x, SINGLE), significant(x, 9)])

    for k in list(range(1, 6)) + [rng.randint(6, 2 ** 52 - 1) for _ in range(40)]:
        add("double-denormal", texts_around(k * DOUBLE.smallest_denormal(), DOUBLE))
    low_normal = Fraction(2) ** DOUBLE.min_exponent
    add("double-denormal", texts_around(low_normal, DOUBLE))
    add("double-denormal", halfway_texts(low_normal - DOUBLE.smallest_denormal(), DOUBLE))
    for k in list(range(1, 6)) + [rng.randint(6, 2 ** 23 - 1) for _ in range(50)]:
        x = k * SINGLE.smallest_denormal()
        add("single-denormal", texts_around(x, SINGLE))
        add("single-denormal", double_rounding_texts(x))
    half_smallest = SINGLE.smallest_denormal() / 2
    add("single-denormal", [shortest(half_smallest, DOUBLE), significant(half_smallest, 20)])
    add("single-denormal", halfway_texts(half_smallest, DOUBLE))
    low_normal = Fraction(2) ** SINGLE.min_exponent
    add("single-denormal", texts_around(low_normal, SINGLE))
    add("single-denormal", halfway_texts(low_normal - SINGLE.smallest_denormal(), SINGLE))
    add("single-denormal", double_rounding_texts(low_normal - SINGLE.smallest_denormal()))

    add("largest-single", texts_around(SINGLE.largest(), SINGLE))
    add("largest-single", texts_around(SINGLE.largest(), DOUBLE))
    add("largest-single", halfway_texts(SINGLE.largest(), SINGLE))
    add("largest-single", double_rounding_texts(SINGLE.largest()))
    add("largest-single", double_rounding_texts(SINGLE.largest() - ulp(SINGLE.largest(), SINGLE)))
    add("largest-double", texts_around(DOUBLE.largest(), DOUBLE))
    add("largest-double", [significant(DOUBLE.largest() + ulp(DOUBLE.largest(), DOUBLE) * f, 20)
                           for f in (Fraction(1, 4), Fraction(1, 2), Fraction(3, 4), 2)])

    sources = [r.reply for r in rows
               if len(r.reply) < LONGEST_NUMBER - 10 and set(r.reply) <= set("-0123456789.e")]
    for text in rng.sample(sources, 100):
        add("cut", cut_replies(rng, text.lstrip("-")))
    for _ in range(200):
        x = random_value(rng, DOUBLE, -20, 100)
        middle = positional_decimal(x + ulp(x, DOUBLE) / 2)
        if len(middle) < LONGEST_NUMBER:
            if "." not in middle:
                middle += "."
            # Cut to the exact midpoint, which ties to even; the digit beyond would have
            # rounded it up.
            add("cut", [middle + "0" * (LONGEST_NUMBER - len(middle)) + "1"])

    # Other spellings of the same numbers: leading zeros and signs, the point moved.
    for row in rng.sample(rows, 200):
        text = row.reply
        if len(text) < LONGEST_NUMBER - 6 and text[0].isdigit():
            add(row.kind.split("+")[0], ["+" + text, "000" + text, text.upper()])
    return rows


def main():
    rows = build_rows()
    seen = set()
    lines = []
    for row in rows:
        if row.reply not in seen:
            seen.add(row.reply)
            lines.append(row.line())
    out = pathlib.Path(__file__).resolve().parent / "table.txt"
    header = [
        "# Decimal replies and what reading each with \"%f\" stores: see generate_table.py.",
        "# reply\tsingle (bits or fault)\tnearest double (bits)\tkind",
    ]
    out.write_text("\n".join(header + lines) + "\n")
    print("%d rows written to %s" % (len(lines), out))


if __name__ == "__main__":
    main()
