"""The moment a window appears on an X display: a client of the X protocol itself that asks the
server for the root window's structure events and waits for the first top-level window to be
mapped. Connected before the program starts, it sees the map as it happens, without polling."""

import select
import socket
import struct
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 0x80000
EVENT_MASK_ATTRIBUTE = 0x800
CHANGE_WINDOW_ATTRIBUTES = 2
GET_INPUT_FOCUS = 43


class WindowWatch:
    """Connected to the display (":N") on entry; `wait` gives the moment of the first map."""

    def __init__(self, display):
        number = display.lstrip(":").split(".")[0]
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(5)
        self.connection.connect("/tmp/.X11-unix/X" + number)
        self.buffer = b""
        try:
            root = self._set_up()
            self._watch(root)
        except Exception:
            self.connection.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.connection.close()
        return False

    def _receive(self, count):
        while len(self.buffer) < count:
            chunk = self.connection.recv(65536)
            if not chunk:
                raise RuntimeError("the X server closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _set_up(self):
        """The connection's set-up; the first screen's root window."""
        self.connection.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._receive(8)
        body = self._receive(struct.unpack("<H", head[6:8])[0] * 4)
        if head[0] != 1:
            raise RuntimeError("the X server refused the connection")
        vendor_length = struct.unpack("<H", body[16:18])[0]
        formats = body[21]
        screens = 32 + vendor_length + (-vendor_length % 4) + 8 * formats
        return struct.unpack("<I", body[screens:screens + 4])[0]

    def _watch(self, root):
        self.connection.sendall(struct.pack("<BxHIII", CHANGE_WINDOW_ATTRIBUTES, 4, root,
                                            EVENT_MASK_ATTRIBUTE, SUBSTRUCTURE_NOTIFY_MASK))
        # A round trip: the server has taken the request once its reply comes.
        self.connection.sendall(struct.pack("<BxH", GET_INPUT_FOCUS, 1))
        while True:
            message = self._receive(32)
            if message[0] == 0:
                raise RuntimeError("X error %d" % message[1])
            if message[0] == 1:
                return

    def wait(self, timeout):
        """The time (perf_counter) at which a top-level window was first mapped; None if none
        was by the time-out."""
        deadline = time.monotonic() + timeout
        while True:
            while len(self.buffer) >= 32:
                event = self._receive(32)
                if event[0] & 0x7F == MAP_NOTIFY:
                    return time.perf_counter()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.connection], [], [], left)
            if ready:
                chunk = self.connection.recv(65536)
                if not chunk:
                    raise RuntimeError("the X server closed the connection")
                self.buffer += chunk
