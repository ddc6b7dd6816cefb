"""The virtual desktop and the terminal under tmux that the window's and the terminal display's
own tests use, borrowed from tests/, or the reason they cannot be had here."""

import os
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "window"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "terminal"))

import desktop  # noqa: E402
import output_rate  # noqa: E402
import tmux_session  # noqa: E402


def desktop_missing():
    """Why there can be no virtual desktop here, or None."""
    return desktop.missing_tools()


def tmux_missing():
    return None if tmux_session.tmux_available() else "no tmux"
