"""Whether a test that cannot have what it needs here (a desktop, tmux, a browser) is skipped or
fails: skipped, unless the run requires those tests, as CI does with
HYPOTROCHOID_REQUIRE_DESKTOP_TESTS=1 (and HYPOTROCHOID_REQUIRE_WEB_TESTS=1 for the page's). The
tests' pytest set-up (tests/conftest.py) turns every skip into a failure then; a script run by
hand, outside pytest, asks `required` itself."""

import os

DESKTOP = "HYPOTROCHOID_REQUIRE_DESKTOP_TESTS"
WEB = "HYPOTROCHOID_REQUIRE_WEB_TESTS"
# ctest's code for a test that cannot run here.
SKIP_STATUS = 77


def required(variable=DESKTOP):
    return os.environ.get(variable) == "1"


def require(missing):
    """Nothing happens when `missing` (why the test cannot run here) is None; otherwise the test
    is skipped."""
    if missing is not None:
        import pytest  # only here: the benchmarks share these helpers without pytest

        pytest.skip(missing)
