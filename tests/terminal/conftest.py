"""The terminal's tests: a case that drives tmux needs it (skipped without it, or failing where
the desktop tests are required)."""

import pytest

from harness.skips import require
from harness.tmux_session import tmux_missing


@pytest.fixture
def tmux():
    require(tmux_missing())
