"""A virtual desktop for the window's tests: an Xvfb server of its own, the program started on
a pseudo-terminal as from a user's terminal, synthetic keys, and pictures of its window.

Python's standard library and Debian's python3-xlib, for the few requests of a window manager
or another client; the X server, xdotool and xwd do the rest. Whether a desktop that cannot be
had skips a test or fails it is the tests' policy (harness/skips.py).
"""

import os
import pty
import resource
import select
import shutil
import signal
import sys
import struct
import subprocess
import time
import zlib

from harness.skips import require
from harness.waiting import wait_until  # noqa: F401 -- the window tests' too

try:
    from Xlib import X
    from Xlib.display import Display as XDisplay
    from Xlib.protocol import event as x_event
except ImportError:  # said by missing_tools
    XDisplay = None

TOOLS = ("Xvfb", "xdotool", "xwd")


def missing_tools():
    """Why there can be no virtual desktop here, or None."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if XDisplay is None:
        missing.append("python3-xlib (for %s)" % sys.executable)
    return "missing " + ", ".join(missing) if missing else None


def require_tools():
    """Skips the test when the desktop cannot be had."""
    require(missing_tools())


class VirtualDesktop:
    """An Xvfb server on the first free display number, which it reports itself."""

    def __init__(self, width=1280, height=1024):
        self.width = width
        self.height = height
        self.server = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        with os.fdopen(read_end, "rb", buffering=0) as announcement:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([announcement], [], [], 0.1)
                if ready:
                    chunk = announcement.read(16)
                    if not chunk:
                        break
                    number += chunk
                if time.monotonic() > deadline or self.server.poll() is not None:
                    break
        if not number.strip():
            self.__exit__(None, None, None)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        if self.server is not None and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        return False

    def environment(self, extra=None):
        """The environment of a program on this desktop: the caller's, without its own
        HYPOTROCHOID_ settings or session, plus `extra`."""
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("HYPOTROCHOID_")
               and name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env["DISPLAY"] = self.display
        env.update(extra or {})
        return env

    def tool(self, *arguments, timeout=10):
        result = subprocess.run(list(arguments), env=self.environment(), capture_output=True,
                                timeout=timeout)
        return result.returncode, result.stdout

    def find_window(self, name, timeout=10):
        """The id of the mapped window with this exact title."""
        def search():
            status, out = self.tool("xdotool", "search", "--onlyvisible", "--name",
                                    "^%s$" % name)
            ids = out.split()
            return int(ids[0]) if status == 0 and ids else None
        return wait_until(search, timeout, "a window named " + name)

    def focus(self, window):
        self.tool("xdotool", "windowfocus", "--sync", str(window))

    def type_text(self, text):
        self.tool("xdotool", "type", "--delay", "40", "--", text)

    def keys(self, *names):
        self.tool("xdotool", "key", "--delay", "40", *names)

    def capture(self, window, rows=None):
        """The window's picture as an Image; with `rows` (first, end), only those rows, the
        others black: quick enough to catch a blink."""
        result = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.environment(),
                                capture_output=True, timeout=10)
        if result.returncode != 0:
            raise AssertionError("xwd failed: " + result.stderr.decode(errors="replace"))
        return read_xwd(result.stdout, rows)

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does."""
        send_delete_window(self.display, window)

    def destroy_window(self, window):
        destroy_window(self.display, window)

    def kill_client(self, window):
        kill_client(self.display, window)

    def window_property(self, window, name):
        return window_property(self.display, window, name)

    def window_manager_running(self):
        """Whether a window manager has taken the desktop (as extended window manager hints
        tell it)."""
        with XConnection(self.display) as x:
            check = x.screen().root.get_full_property(x.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                                      X.AnyPropertyType)
        return check is not None

    def frame_of(self, window):
        """The place of the window's outermost frame on the screen (x, y, width, height),
        borders included: the window itself where no window manager framed it."""
        with XConnection(self.display) as x:
            outer = x.create_resource_object("window", window)
            root = x.screen().root
            while True:
                parent = outer.query_tree().parent
                if parent.id == root.id:
                    break
                outer = parent
            geometry = outer.get_geometry()
        border = geometry.border_width
        return (geometry.x, geometry.y, geometry.width + 2 * border,
                geometry.height + 2 * border)

    def end_server(self):
        """Ends the X server at once, as a crash or a logout does."""
        self.server.kill()
        self.server.wait()


class WindowManager:
    """Openbox on a desktop, from entry until exit, as a user's session has one."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.process = None

    def __enter__(self):
        require(None if shutil.which("openbox") else "missing openbox")
        self.process = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.desktop.environment(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        wait_until(self.desktop.window_manager_running, 10, "the window manager")
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        return False


class Image:
    """RGB pixels, rows top to bottom, as 0xRRGGBB; read from a PNG with an alpha channel, the
    opacities too (0 to 255), in `alpha`."""

    def __init__(self, width, height, pixels, alpha=None):
        self.width = width
        self.height = height
        self.pixels = pixels
        self.alpha = alpha

    def __eq__(self, other):
        if not isinstance(other, Image):
            return NotImplemented
        return (self.width, self.height, self.pixels) == (other.width, other.height,
                                                          other.pixels)

    def differences(self, other):
        if (self.width, self.height) != (other.width, other.height):
            return -1
        return sum(1 for a, b in zip(self.pixels, other.pixels) if a != b)

    def first_difference(self, other):
        for i, (a, b) in enumerate(zip(self.pixels, other.pixels)):
            if a != b:
                return (i % self.width, i // self.width, "%06x" % a, "%06x" % b)
        return None

    def colours(self):
        return set(self.pixels)

    def as_monitor_shows(self, width, height):
        """This picture (a screen of the PC) on a monitor frame of width x height: stretched,
        each output pixel takes the screen pixel under its centre; shrunk, the most lit of the
        screen pixels whose centres lie in it."""
        columns = [sources_shown(x, self.width, width) for x in range(width)]
        rows = [sources_shown(y, self.height, height) for y in range(height)]
        pixels = []
        for first, end in rows:
            line = self.pixels[first * self.width:(first + 1) * self.width]
            for r in range(first + 1, end):
                other = self.pixels[r * self.width:(r + 1) * self.width]
                line = [max(a, b, key=lit_rank) for a, b in zip(line, other)]
            pixels.extend(line[c] if c + 1 == e else max(line[c:e], key=lit_rank)
                          for c, e in columns)
        return Image(width, height, pixels)

    def region(self, box):
        """The pixels of box (x, y, width, height), row by row."""
        x0, y0, width, height = box
        return [self.pixels[(y0 + y) * self.width + x0 + x]
                for y in range(height) for x in range(width)]

    def with_region_of(self, other, box):
        """This picture with box's pixels taken from `other`, of the same size."""
        x0, y0, width, height = box
        pixels = list(self.pixels)
        for y in range(y0, y0 + height):
            start = y * self.width + x0
            pixels[start:start + width] = other.pixels[start:start + width]
        return Image(self.width, self.height, pixels)

    def write_png(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw += bytes(((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def lit_rank(rgb):
    """How lit a colour looks: by its brightness (ITU-R BT.601 weights), then by its value;
    black is the least lit."""
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    return ((299 * r + 587 * g + 114 * b) << 24) | rgb


def _first_destination_from(source, source_length, destination_length):
    """The least destination pixel whose pixel under its centre is `source` or later."""
    over = 2 * destination_length * source - source_length
    by = 2 * source_length
    first = 0 if over <= 0 else (over + by - 1) // by
    return min(first, destination_length)


def sources_shown(destination, source_length, destination_length):
    """The source pixels [first, end) that a destination pixel stands for: stretched, the one
    under its centre; shrunk, each whose centre lies in it."""
    if destination_length >= source_length:
        source = ((2 * destination + 1) * source_length) // (2 * destination_length)
        return source, source + 1
    return (_first_destination_from(destination, destination_length, source_length),
            _first_destination_from(destination + 1, destination_length, source_length))


def destinations_showing(first, last, source_length, destination_length):
    """The destination pixels [first, end) standing for any of source pixels first..last."""
    if destination_length >= source_length:
        return (_first_destination_from(first, source_length, destination_length),
                _first_destination_from(last + 1, source_length, destination_length))
    return (((2 * first + 1) * destination_length) // (2 * source_length),
            ((2 * last + 1) * destination_length) // (2 * source_length) + 1)


def read_png(path):
    """An 8-bit RGB or RGBA PNG, as the program's screenshots are."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + " is not a PNG")
    position = 8
    idat = b""
    width = height = colour_type = None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour_type not in (2, 6) or interlace != 0:
                raise AssertionError("unexpected PNG format in " + path)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = 3 if colour_type == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    previous = bytearray(stride)
    pixels = []
    alpha = [] if channels == 4 else None
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filter_type == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filter_type == 4:
                estimate = left + up - up_left
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xFF
        for x in range(width):
            r, g, b = line[x * channels:x * channels + 3]
            pixels.append((r << 16) | (g << 8) | b)
            if alpha is not None:
                alpha.append(line[x * channels + 3])
        previous = line
    return Image(width, height, pixels, alpha)


def read_xwd(data, rows=None):
    """A ZPixmap X window dump of a TrueColor window (xwd's output); with `rows` (first, end),
    only those rows are read and the others left black."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, colour_count) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise AssertionError("unexpected xwd format (depth %d, %d bits a pixel)"
                             % (depth, bits_per_pixel))
    start = header_size + colour_count * 12
    order = "<" if byte_order == 0 else ">"
    step = bits_per_pixel // 8
    first, end = rows or (0, height)
    first, end = max(0, first), min(height, end)

    def shift_of(mask):
        return (mask & -mask).bit_length() - 1
    shifts = [(mask, shift_of(mask)) for mask in (red_mask, green_mask, blue_mask)]
    # The X server's usual 32-bit layout is already 0x??RRGGBB.
    plain = step == 4 and (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF)
    pixels = [0] * (width * first)
    for y in range(first, end):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if step == 4:
            values = struct.unpack(order + "%dI" % width, row)
        else:
            values = [int.from_bytes(row[i:i + 3], "little" if byte_order == 0 else "big")
                      for i in range(0, len(row), 3)]
        if plain:
            pixels.extend(v & 0xFFFFFF for v in values)
            continue
        for v in values:
            r, g, b = (((v & mask) >> shift) & 0xFF for mask, shift in shifts)
            pixels.append((r << 16) | (g << 8) | b)
    pixels.extend([0] * (width * (height - end)))
    return Image(width, height, pixels)


class XConnection:
    """A client connection to the desktop's X server, closed on leaving; every request sent
    has been handled by the server by then."""

    def __init__(self, display):
        self.display = XDisplay(display)

    def __enter__(self):
        return self.display

    def __exit__(self, *exc):
        self.display.sync()
        self.display.close()
        return False


def send_delete_window(display, window):
    """Sends WM_DELETE_WINDOW to the window's client, as a window manager's close button does
    (there is no window manager on the virtual desktop)."""
    with XConnection(display) as x:
        target = x.create_resource_object("window", window)
        message = x_event.ClientMessage(
            window=target, client_type=x.intern_atom("WM_PROTOCOLS"),
            data=(32, [x.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=X.NoEventMask)


def destroy_window(display, window):
    """Destroys the window from another client, as any client may."""
    with XConnection(display) as x:
        x.create_resource_object("window", window).destroy()


def window_property(display, window, name):
    """The window's property `name` in 32-bit items, as its client set it; None when unset."""
    with XConnection(display) as x:
        found = x.create_resource_object("window", window).get_full_property(
            x.intern_atom(name.decode() if isinstance(name, bytes) else name),
            X.AnyPropertyType)
    if found is None:
        return None
    if found.format != 32:
        raise AssertionError("%s is in %d-bit items, not 32" % (name, found.format))
    return list(found.value)


def kill_client(display, window):
    """Ends the connection of the client that made the window, as xkill does."""
    with XConnection(display) as x:
        x.create_resource_object("window", window).kill_client()


class ProgramOnTerminal:
    """The program with its three standard streams on a pseudo-terminal, as when a user starts
    it from a terminal window."""

    def __init__(self, program, desktop, settings, address_space_kb=None):
        self.master, slave = pty.openpty()
        self.output = bytearray()

        def limit():
            # As `ulimit -v` does.
            size = address_space_kb * 1024
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
        try:
            self.process = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave,
                                            env=desktop.environment(settings),
                                            start_new_session=True,
                                            preexec_fn=limit if address_space_kb else None)
        finally:
            os.close(slave)

    def read_output(self):
        while True:
            ready, _, _ = select.select([self.master], [], [], 0)
            if not ready:
                return bytes(self.output)
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # the other end has gone
                return bytes(self.output)
            if not chunk:
                return bytes(self.output)
            self.output += chunk

    def running(self):
        self.read_output()
        return self.process.poll() is None

    def wait(self, timeout=10):
        """The exit status, 128 + the signal for a signal."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            self.read_output()
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end")
            time.sleep(0.02)
        self.read_output()
        status = self.process.returncode
        return 128 - status if status < 0 else status

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
