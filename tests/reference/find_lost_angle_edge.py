#!/usr/bin/env python3
"""Finds replies R, P for which a dot's angle u is exactly 2^31, the largest angle whose sine
and cosine are still computed: a case with such a dot tells "beyond 2^31" from "at or beyond".

    find_lost_angle_edge.py [PROCESSES]

u = s / B, with s built from t * D and steps of D * 0.0628318, so u is close to tau * (A/B - 1)
where tau is the dot's centre angle. For a chosen dot, each B significand is paired with the A
significand nearest the ratio that puts u on 2^31, and the dot's u is then worked out exactly;
about one pairing in 2^29 lands, so a few dots among the first hundreds do. A landing (A, B)
is turned into replies: R is a single near A / B, and P makes a scale a that rounds to A and,
divided by R, to B. Takes a few minutes; whole_screen_test.py's lost_angle_edge case came
from it.
"""

import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import plot_reference as ref

EXT, SINGLE, DOUBLE = ref.EXT, ref.SINGLE, ref.DOUBLE
EDGE = EXT(2) ** 31
HEIGHT = 480  # mode 18
# A = significand * 2^-16, in [128, 256): the curve's size, with P small.
FIXED_RADIUS_EXPONENT = -16


def angle_of_dot(fixed, rolling, t_start, within_batch):
    """u at dot `within_batch` (1 to 20) of a batch that starts at t_start."""
    distance, _ = ref.store_double(ref.subtract(fixed, rolling)[0])
    arc_step, _ = ref.store_double(ref.multiply(distance, ref.ARC_STEP_FACTOR)[0])
    s, _ = ref.store_double(ref.multiply(t_start, distance)[0])
    for _ in range(within_batch):
        s, _ = ref.store_double(ref.add(arc_step, s)[0])
    u, _ = ref.store_double(ref.divide(s, rolling)[0])
    return u


def landings(dot):
    """The (A, B) for which this dot's u is 2^31."""
    batch, within = divmod(dot - 1, ref.DOTS_PER_BATCH)
    within += 1
    t_start = SINGLE(0)
    if batch:
        t_start = ref.centre_angles(SINGLE(0), batch * ref.DOTS_PER_BATCH)[-1]
    tau = float(t_start) + within * float(ref.ARC_STEP_FACTOR)
    ratio = 1 + 2.0**31 / tau
    significands = np.arange(2**23, 2**24, dtype=np.int64)
    found = []
    for shift in range(-2, 2):  # B's exponent: A / B near the ratio for some A significand
        exponent = -int(np.log2(ratio)) + FIXED_RADIUS_EXPONENT + shift
        scaled = ratio * significands.astype(DOUBLE) * 2.0 ** (exponent - FIXED_RADIUS_EXPONENT)
        a = np.rint(scaled).astype(np.int64)
        keep = (a >= 2**23) & (a < 2**24)
        fixed = np.ldexp(a[keep].astype(SINGLE), FIXED_RADIUS_EXPONENT)
        rolling = np.ldexp(significands[keep].astype(SINGLE), exponent)
        with np.errstate(all="ignore"):
            u = angle_of_dot(fixed, rolling, t_start, within)
        found += [(dot, fixed[i], rolling[i]) for i in np.flatnonzero(u.astype(EXT) == EDGE)]
    return found


def replies_for(fixed, rolling):
    """Singles R and P whose a rounds to A and a / R to B; or None."""
    below = above = SINGLE(EXT(fixed) / EXT(rolling))
    ratios = [below]
    for _ in range(3):
        below, above = np.nextafter(below, SINGLE(-np.inf)), np.nextafter(above, SINGLE(np.inf))
        ratios += [below, above]
    for r in map(EXT, ratios):
        denominator = (r * HEIGHT * EXT(0.5)) / EXT(fixed)
        pen = SINGLE(denominator + 1 - r)
        for step in range(-40, 41):
            p = EXT(SINGLE(pen + step * np.spacing(pen)))
            a = ((r * HEIGHT) * EXT(0.5)) / ((r + p) - EXT(1))
            if SINGLE(a) == fixed and SINGLE(a / r) == rolling:
                return SINGLE(r), SINGLE(p)
    return None


def main():
    processes = int(sys.argv[1]) if len(sys.argv) > 1 else 8
    dots = range(1, 12 * ref.DOTS_PER_BATCH + 1)
    with ProcessPoolExecutor(max_workers=processes) as pool:
        for found in pool.map(landings, dots):
            for dot, fixed, rolling in found:
                replies = replies_for(fixed, rolling)
                shown = "no replies" if replies is None else \
                    f"R {float(replies[0])!r}, P {float(replies[1])!r}"
                print(f"dot {dot}: A {float(fixed)!r}, B {float(rolling)!r}: {shown}", flush=True)


if __name__ == "__main__":
    main()
