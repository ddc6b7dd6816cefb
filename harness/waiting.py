"""Waiting for something a test or benchmark expects to happen soon: a window, a page, a line."""

import time


def wait_until(condition, timeout, what):
    """The first true value `condition` gives, asked every 20 ms; a failure after `timeout`
    seconds, naming `what` was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %g s" % (what, timeout))
        time.sleep(0.02)
