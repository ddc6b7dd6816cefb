"""The moment a window appears on an X display: a client (Debian's python3-xlib) that asks the
server for the root window's structure events and waits for the first top-level window to be
mapped. Connected before the program starts, it sees the map as it happens, without polling."""

import select
import time

from Xlib import X
from Xlib.display import Display


class WindowWatch:
    """Connected to the display (":N") on entry; `wait` gives the moment of the first map."""

    def __init__(self, display):
        self.connection = Display(display)
        try:
            root = self.connection.screen().root
            root.change_attributes(event_mask=X.SubstructureNotifyMask)
            # A round trip: the server has taken the request once its reply comes.
            self.connection.sync()
        except Exception:
            self.connection.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.connection.close()
        return False

    def wait(self, timeout):
        """The time (perf_counter) at which a top-level window was first mapped; None if none
        was by the time-out."""
        deadline = time.monotonic() + timeout
        while True:
            while self.connection.pending_events():
                if self.connection.next_event().type == X.MapNotify:
                    return time.perf_counter()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.connection], [], [], left)
