"""The window's cases: each on a virtual desktop of its own (skipped without Xvfb, xdotool or
xwd, or failing where the desktop tests are required), with a scratch folder."""

import tempfile

import pytest

from harness.desktop import VirtualDesktop, require_tools


@pytest.fixture
def desktop():
    require_tools()
    with VirtualDesktop() as virtual_desktop:
        yield virtual_desktop


@pytest.fixture
def directory():
    with tempfile.TemporaryDirectory() as scratch:
        yield scratch
