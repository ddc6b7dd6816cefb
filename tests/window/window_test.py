#!/usr/bin/env python3
"""End-to-end tests of the window display: the program in a real window on a virtual desktop,
started from a (pseudo-)terminal, its replies typed into the window as key events.

    python3 -m pytest window_test.py --program PATH
                                            runs the cases, each on a desktop of its own
    window_test.py --program PATH --portrait OUT.png
                                            a picture of the window for the README
    window_test.py --run COMMAND...         runs COMMAND on a virtual desktop
"""

import argparse
import contextlib
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pytest

from harness.desktop import (Image, ProgramOnTerminal, VirtualDesktop, WindowManager,
                             destinations_showing, read_png, require_tools,
                             wait_until)
from harness.skips import SKIP_STATUS

pytestmark = pytest.mark.desktop

TITLE = "hypotrochoid"
HOLDING_TITLE = "hypotrochoid: press a key or close the window"
# On a 1280 x 1024 desktop the first window is twice 640 x 480.
FIRST_WINDOW = (1280, 960)
FIRST_FRAME = (0, 0) + FIRST_WINDOW
BLACK = 0x000000
WHITE = 0xFFFFFF  # the text colour of every mode
# Each adapter's first mode: its size and its text cells' height (cells are 8 pixels wide).
MODES = {"vga": (640, 480, 16), "ega": (640, 350, 14), "cga": (320, 200, 8)}
PROMPT_COLUMNS = len("Circle ratio (>=1: ")  # as long as "Pen position (>1): "


def cell_box(adapter, frame, row, column, columns=1, rows=1):
    """Where text cells (row, column) onwards lie in a window whose picture has this frame
    (x, y, width, height): (x, y, width, height)."""
    width, height, cell = MODES[adapter]
    return screen_box(adapter, frame, column * 8, row * cell, columns * 8, rows * cell)


def screen_box(adapter, frame, x, y, width, height):
    """Where the screen's pixels (x, y, width, height) lie in the window's frame."""
    screen_width, screen_height, _ = MODES[adapter]
    frame_x, frame_y, frame_width, frame_height = frame
    first_column, end_column = destinations_showing(x, x + width - 1, screen_width, frame_width)
    first_row, end_row = destinations_showing(y, y + height - 1, screen_height, frame_height)
    return (frame_x + first_column, frame_y + first_row, end_column - first_column,
            end_row - first_row)


def cursor_box(adapter, frame, row, column):
    """Where the text cursor, an underline at the foot of its cell, lies in the window."""
    _, _, cell = MODES[adapter]
    thickness = 2 if cell >= 14 else 1
    return screen_box(adapter, frame, column * 8, (row + 1) * cell - thickness, 8, thickness)


class Run:
    """One run of the program on the desktop, with a screenshot file of its own."""

    def __init__(self, program, desktop, directory, settings=None, address_space_kb=None):
        self.desktop = desktop
        self.screenshot = os.path.join(directory, "screen.png")
        if os.path.exists(self.screenshot):
            os.remove(self.screenshot)
        environment = {"HYPOTROCHOID_SCREENSHOT": self.screenshot}
        environment.update(settings or {})
        self.program = ProgramOnTerminal(program, desktop, environment, address_space_kb)
        self.window = desktop.find_window(TITLE)
        desktop.focus(self.window)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.program.stop()
        return False

    def reply(self, *replies):
        for text in replies:
            self.desktop.type_text(text)
            self.desktop.keys("Return")

    def capture(self, rows=None):
        return self.desktop.capture(self.window, rows)

    def steady_capture(self, ignoring=None):
        """The window's picture once it has stopped changing, but for the box `ignoring` (the
        blinking cursor's)."""
        def same(a, b):
            return a == b if ignoring is None else a.with_region_of(b, ignoring) == b
        previous = self.capture()
        for _ in range(50):
            time.sleep(0.15)
            current = self.capture()
            if same(current, previous):
                return current
            previous = current
        raise AssertionError("the window's picture does not stand still")

    def expect_cursor(self, box, behind=BLACK):
        """The cursor blinks in `box`: a whole box of the text colour, then what lies behind it
        (a colour, or an Image whose box it is), then the cursor again."""
        rows = (box[1], box[1] + box[3])

        def shown():
            return all(p == WHITE for p in self.capture(rows).region(box))
        hidden_pixels = ([behind] * (box[2] * box[3]) if isinstance(behind, int)
                         else behind.region(box))

        def hidden():
            return self.capture(rows).region(box) == hidden_pixels
        wait_until(shown, 3, "the cursor at %s" % (box,))
        wait_until(hidden, 3, "the cursor at %s to blink off" % (box,))
        wait_until(shown, 3, "the cursor at %s to blink on again" % (box,))

    def screenshot_written(self):
        return wait_until(lambda: os.path.exists(self.screenshot), 10, "the screenshot")

    def last_screenshot(self):
        """The screenshot once no more are coming: a run that clears the screen and then
        faults writes two in quick succession, and the picture it holds is the second."""
        self.screenshot_written()

        def version():
            status = os.stat(self.screenshot)
            return (status.st_ino, status.st_mtime_ns, status.st_size)
        seen = version()
        steady_since = time.monotonic()
        while time.monotonic() - steady_since < 0.5:
            time.sleep(0.05)
            current = version()
            if current != seen:
                seen, steady_since = current, time.monotonic()
        return read_png(self.screenshot)

    def expect_window_shows(self, screen):
        """The window shows `screen` (an Image of the PC's screen) filling it at 4:3, pixel for
        pixel; the picture may take a frame or two to come."""
        expected = screen.as_monitor_shows(*FIRST_WINDOW)
        seen = None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            seen = self.capture()
            if seen == expected:
                return
            time.sleep(0.05)
        check((seen.width, seen.height) == FIRST_WINDOW,
              "window is %dx%d, not %dx%d" % ((seen.width, seen.height) + FIRST_WINDOW))
        raise AssertionError("the window differs from the screenshot in %d pixels; first: %s"
                             % (seen.differences(expected), seen.first_difference(expected)))

    def expect_letterboxed(self, screen, size, frame, label):
        """The window becomes `size` and shows `screen` (an Image of the PC's screen) in
        `frame`, black around it; the picture may take a frame or two to come."""
        expected = letterboxed(screen, size, frame)
        seen = None
        deadline = time.monotonic() + 5
        while seen != expected and time.monotonic() < deadline:
            time.sleep(0.05)
            seen = self.capture()
        check(seen == expected, "%s: the %dx%d window is not the picture in %s of %dx%d (%d "
              "pixels differ, first %s)" % ((label, seen.width, seen.height, frame) + size
                                            + (seen.differences(expected),
                                               seen.first_difference(expected))))

    def plot_is_forming(self):
        """The picture changes while the plot runs."""
        first = self.capture()
        wait_until(lambda: self.capture() != first, 5, "the curve to grow")

    def window_shown(self):
        status, out = self.desktop.tool("xdotool", "search", "--onlyvisible", "--name",
                                        "^%s$" % TITLE)
        return status == 0 and str(self.window).encode() in out.split()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def fault_report(number, text):
    # The report as a terminal shows it: each "\n" of the PC's "\r\n" comes out as "\r\n".
    return ("\r\r\nrun-time error M61%02d: MATH\r\r\n- floating-point error: %s\r\r\n"
            % (number, text)).encode()


def one_case_per_row(name, rows, check_row):
    """A case NAME_ROW for each (ROW, values) of a table, which runs check_row(program, desktop,
    directory, *values): the rows run apart, in parallel, and a row that fails hides none."""
    for row, values in rows:
        def case(program, desktop, directory, values=values):
            check_row(program, desktop, directory, *values)
        case.__doc__ = check_row.__doc__
        globals()["case_%s_%s" % (name, row)] = case


def case_typing_and_key(program, desktop, directory):
    """The replies are typed into the window (echoed, Backspace erases), the plot forms, and a
    key ends it with status 0; the terminal receives nothing, the window closes."""
    with Run(program, desktop, directory) as run:
        run.desktop.type_text("39")
        run.desktop.keys("BackSpace", "Return")
        run.desktop.type_text("2")
        cursor = cursor_box("vga", FIRST_FRAME, 2, PROMPT_COLUMNS + 1)
        typed = run.steady_capture(ignoring=cursor)
        check((typed.width, typed.height) == FIRST_WINDOW, "first window size")
        check(typed.colours() == {BLACK, WHITE}, "the prompts are white on black")
        run.expect_cursor(cursor)
        # The screen as it is about to be cleared is the one the window showed before Enter,
        # but for the cursor, which the window draws over it.
        run.desktop.keys("Return")
        run.screenshot_written()
        expected = read_png(run.screenshot).as_monitor_shows(*FIRST_WINDOW)
        check(typed.with_region_of(expected, cursor) == expected,
              "the typed prompts in the window are not the screen's")
        run.plot_is_forming()
        check(run.program.running(), "the plot goes on until a key")
        run.desktop.keys("x")
        check(run.program.wait() == 0, "a key ends the plot with status 0")
        check(run.program.read_output() == b"", "console text stays in the window: %r"
              % run.program.read_output())
        check(not run.window_shown(), "the window has closed")


def keys_that_count(program, desktop, directory, key):
    """Modifiers alone and Alt+Enter do not end the plot; a letter, a function key, an arrow
    key and an editing key each do."""
    with Run(program, desktop, directory) as run:
        run.reply("3", "2")
        run.plot_is_forming()
        if key == "a":
            run.desktop.keys("Shift_L", "Control_L", "Alt_L", "Super_L", "alt+Return")
            time.sleep(0.4)
            check(run.program.running(), "a modifier alone or Alt+Enter ended the plot")
            run.plot_is_forming()
            run.desktop.keys("alt+Return")
        run.desktop.keys(key)
        check(run.program.wait() == 0, key + " ends the plot with status 0")


one_case_per_row("keys_that_count", [("letter_and_modifiers", ("a",)), ("function_key", ("F5",)),
                                      ("arrow_key", ("Left",)), ("editing_key", ("Home",))],
                 keys_that_count)


# window size -> the picture's frame in it (x, y, width, height): a whole multiple of 640 x 480
# where one nearly fills the window, else the largest 4:3 frame; centred, black around it.
RESIZES = [
    ((640, 480), (0, 0, 640, 480)),  # from twice 640 x 480 to once
    ((1000, 500), (180, 10, 640, 480)),
    ((1280, 1000), (0, 20, 1280, 960)),
    ((1024, 768), (0, 0, 1024, 768)),
    ((512, 512), (0, 64, 512, 384)),
]


def letterboxed(screen, window_size, frame):
    width, height = window_size
    x0, y0, frame_width, frame_height = frame
    picture = screen.as_monitor_shows(frame_width, frame_height).pixels
    pixels = [BLACK] * (width * height)
    for y in range(frame_height):
        start = (y0 + y) * width + x0
        pixels[start:start + frame_width] = picture[y * frame_width:(y + 1) * frame_width]
    return Image(width, height, pixels)


def case_resizing(program, desktop, directory):
    """A resized window keeps the picture at 4:3, crisp, centred and letterboxed in black."""
    with Run(program, desktop, directory) as run:
        run.reply("3", "1e19")  # a fault: the picture stands still
        screen = run.last_screenshot()
        run.expect_window_shows(screen)
        # Where the largest of the windows still fits the virtual desktop.
        run.desktop.tool("xdotool", "windowmove", str(run.window), "0", "0")
        for size, frame in RESIZES:
            run.desktop.tool("xdotool", "windowsize", "--sync", str(run.window), *map(str, size))
            run.expect_letterboxed(screen, size, frame, "resized")
        run.desktop.keys("space")
        status = run.program.wait()
        check(status == 129, "a key then ends the held fault (status %d): %r"
              % (status, run.program.read_output()))


# window size -> the picture's frame in it
WHOLE_PICTURE = {(1280, 1024): (0, 32, 1280, 960), (1280, 960): (0, 0, 1280, 960),
                 (800, 600): (0, 0, 800, 600), (640, 480): (0, 0, 640, 480)}


def full_screen_both_ways(program, desktop, directory, managed, first, resized):
    """Alt+Enter lays the window over the whole screen and back, and another client may resize
    it, each time showing the whole picture at the new size: under a window manager, and on a
    bare X server, where the program moves the window itself."""
    screen_size = (desktop.width, desktop.height)
    with contextlib.ExitStack() as stack:
        if managed:
            stack.enter_context(WindowManager(desktop))
        run = stack.enter_context(Run(program, desktop, directory))
        run.reply("3", "1e19")  # a fault: the picture stands still
        screen = run.last_screenshot()
        run.expect_letterboxed(screen, first, WHOLE_PICTURE[first], "the first window")
        for step, size, label in [
                ("alt", screen_size, "after Alt+Enter"),
                ("alt", first, "after Alt+Enter again"),
                ("resize", resized, "resized by another client"),
                ("alt", screen_size, "after Alt+Enter in the resized window"),
                ("alt", resized, "back from full screen to the resized window")]:
            if step == "alt":
                run.desktop.keys("alt+Return")
            else:
                run.desktop.tool("xdotool", "windowsize", "--sync", str(run.window),
                                 *map(str, size))
            run.expect_letterboxed(screen, size, WHOLE_PICTURE[size], label)
        run.desktop.keys("space")
        check(run.program.wait() == 129, "a key then ends the held fault")


one_case_per_row("full_screen_both_ways", [
    ("on_a_bare_server", (False, FIRST_WINDOW, (640, 480))),
    # The frame around twice 640 x 480 would not fit the 1280 x 1024 screen.
    ("under_a_window_manager", (True, (640, 480), (800, 600))),
], full_screen_both_ways)


def first_window_fits(program, desktop, directory, managed, screen_size, window_size):
    """The first window, with the window manager's frame around it, lies inside the screen, at
    the largest whole multiple of 640 x 480 that fits so."""
    with VirtualDesktop(*screen_size) as own_desktop, contextlib.ExitStack() as stack:
        if managed:
            stack.enter_context(WindowManager(own_desktop))
        with Run(program, own_desktop, directory) as run:
            deadline = time.monotonic() + 5
            while True:
                x, y, width, height = own_desktop.frame_of(run.window)
                shown = run.capture()
                if (shown.width, shown.height) == window_size or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            check((shown.width, shown.height) == window_size, "the first window is %dx%d, not "
                  "%dx%d" % ((shown.width, shown.height) + window_size))
            check(x >= 0 and y >= 0 and x + width <= screen_size[0]
                  and y + height <= screen_size[1],
                  "the window's frame %s is not inside the %dx%d screen"
                  % (((x, y, width, height),) + screen_size))


one_case_per_row("first_window_fits", [
    ("a_bare_server", (False, (1280, 1024), (1280, 960))),
    ("under_a_window_manager", (True, (1280, 1024), (640, 480))),
    ("a_larger_screen_under_a_window_manager", (True, (1920, 1200), (1280, 960))),
], first_window_fits)


# adapter, renderer, window size, the picture's frame in it: typing redraws only the rows it
# changes, and they must land where a whole redraw would put them, at any scale.
TYPED_AFTER_RESIZE = [
    ("vga_larger", ("vga", "", (1024, 768), (0, 0, 1024, 768))),
    ("ega_wide", ("ega", "", (1000, 500), (180, 10, 640, 480))),
    ("cga_square", ("cga", "", (512, 512), (0, 64, 512, 384))),
    ("cga_software_renderer", ("cga", "software", (1280, 1000), (0, 20, 1280, 960))),
    ("ega_opengl", ("ega", "opengl", (1024, 768), (0, 0, 1024, 768))),
]


def typing_after_resizing(program, desktop, directory, adapter, renderer, size, frame):
    """Typed into a resized window, the prompts show as the screen has them, scaled to the
    frame, letterboxed."""
    settings = {"HYPOTROCHOID_ADAPTER": adapter}
    if renderer:
        settings["SDL_RENDER_DRIVER"] = renderer
    label = "%s %s %dx%d" % ((adapter, renderer or "default renderer") + size)
    with Run(program, desktop, directory, settings) as run:
        run.desktop.tool("xdotool", "windowmove", str(run.window), "0", "0")
        run.desktop.tool("xdotool", "windowsize", "--sync", str(run.window), *map(str, size))
        run.desktop.type_text("39")
        run.desktop.keys("BackSpace", "Return")  # an erased character leaves no trace
        run.desktop.type_text("2")
        cursor = cursor_box(adapter, frame, 2, PROMPT_COLUMNS + 1)
        typed = run.steady_capture(ignoring=cursor)
        try:
            run.expect_cursor(cursor)
        except AssertionError as error:
            raise AssertionError(label + ": " + str(error))
        run.desktop.keys("Return")
        run.screenshot_written()
        expected = letterboxed(read_png(run.screenshot), size, frame)
        typed = typed.with_region_of(expected, cursor)
        check(typed == expected, "%s: the typed prompts differ in %d pixels, first %s"
              % (label, typed.differences(expected), typed.first_difference(expected)))
        run.desktop.keys("x")
        check(run.program.wait() == 0, label + ": a key ends the plot with status 0")


one_case_per_row("typing_after_resizing", TYPED_AFTER_RESIZE, typing_after_resizing)


# adapter, renderer, replies, status, fault number, fault text
FAULTS = [
    # 640 x 480: at the first dot
    ("vga_invalid", ("vga", "", ("3", "1e19"), 129, 1, "invalid")),
    # 320 x 200: right after the axes
    ("cga_divide_by_zero", ("cga", "", ("3", "-2"), 131, 3, "divide by 0")),
    # 640 x 350: under the first prompt
    ("ega_overflow", ("ega", "", ("1e39",), 132, 4, "overflow")),
    ("cga_opengl_divide_by_zero", ("cga", "opengl", ("3", "-2"), 131, 3, "divide by 0")),
    ("ega_opengl_invalid", ("ega", "opengl", ("3", "1e19"), 129, 1, "invalid")),
    ("vga_opengles2_divide_by_zero", ("vga", "opengles2", ("3", "-2"), 131, 3, "divide by 0")),
    ("cga_software_renderer_overflow", ("cga", "software", ("1e39",), 132, 4, "overflow")),
]


def fault_holds_picture(program, desktop, directory, adapter, renderer, replies, status, number,
                        text):
    """After a fault the window keeps the picture with the report drawn over it, exactly the
    screen's, stretched to 4:3; a key ends the program with the fault's status, and only then
    the report reaches the terminal."""
    settings = {"HYPOTROCHOID_ADAPTER": adapter}
    if renderer:
        settings["SDL_RENDER_DRIVER"] = renderer
    label = "%s %s %s" % (adapter, renderer or "default renderer", " ".join(replies))
    with Run(program, desktop, directory, settings) as run:
        run.reply(*replies)
        screen = run.last_screenshot()
        try:
            run.expect_window_shows(screen)
        except AssertionError as error:
            raise AssertionError(label + ": " + str(error))
        time.sleep(0.3)
        check(run.program.running(), label + ": the picture is held until a key")
        check(run.program.read_output() == b"", label + ": the report waits for the key")
        run.desktop.keys("Return")
        got = run.program.wait()
        check(got == status, "%s: status %d, not %d" % (label, got, status))
        check(run.program.read_output() == fault_report(number, text),
              "%s: report %r" % (label, run.program.read_output()))


one_case_per_row("fault_holds_picture", FAULTS, fault_holds_picture)


def case_closing_window(program, desktop, directory):
    """Closing the window is a break (130) while the program runs; while a fault's picture is
    held it ends the hold, with the fault's status. Ctrl+C in the window is a break too."""
    with Run(program, desktop, directory) as run:
        run.reply("3", "2")
        run.plot_is_forming()
        run.desktop.close_window(run.window)
        check(run.program.wait() == 130, "closing the window while plotting is a break")
    with Run(program, desktop, directory) as run:
        run.desktop.type_text("3")  # at the prompt
        run.desktop.keys("ctrl+c")
        check(run.program.wait() == 130, "Ctrl+C in the window is a break")
    with Run(program, desktop, directory) as run:
        run.reply("3", "1e19")
        run.expect_window_shows(run.last_screenshot())
        run.desktop.close_window(run.window)
        check(run.program.wait() == 129, "closing the held picture ends with the fault's status")
        check(run.program.read_output() == fault_report(1, "invalid"), "the report is left")


# How a window is lost from under the program: each counts as closing it.
LOSSES = [
    ("the X server ends", lambda desktop, window: desktop.end_server()),
    ("the client is killed", lambda desktop, window: desktop.kill_client(window)),
    ("another client destroys the window",
     lambda desktop, window: desktop.destroy_window(window)),
]


def ended_soon_after_loss(run, label):
    """The status of a run that must end within a second of its window's loss; one still
    running is reported with what it spends of a core."""
    deadline = time.monotonic() + 1
    while run.program.process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
    if run.program.process.poll() is None:
        with open("/proc/%d/stat" % run.program.process.pid) as stat:
            before = sum(int(field) for field in stat.read().split()[13:15])
        time.sleep(1)
        with open("/proc/%d/stat" % run.program.process.pid) as stat:
            after = sum(int(field) for field in stat.read().split()[13:15])
        busy = 100 * (after - before) / os.sysconf("SC_CLK_TCK")
        raise AssertionError("%s: still running a second later, at %d%% of a core"
                             % (label, busy))
    return run.program.wait()


def losing_window(program, desktop, directory, label, lose):
    """A window lost from under the program (its X server gone, its client killed, the window
    destroyed by another client) is a closed window: while plotting or typing, a break (130)
    within a second, the plot saved, no library's message; while a fault is held, the end of the
    hold, with the fault's status and its report left."""
    with VirtualDesktop() as own_desktop:
        with Run(program, own_desktop, directory) as run:
            run.reply("3", "2")
            run.plot_is_forming()
            prompts = os.stat(run.screenshot).st_mtime_ns
            lose(own_desktop, run.window)
            status = ended_soon_after_loss(run, label + " while plotting")
            check(status == 130, "%s while plotting: status %d, not 130" % (label, status))
            check(run.program.read_output() == b"", "%s while plotting: said %r"
                  % (label, run.program.read_output()))
            check(os.stat(run.screenshot).st_mtime_ns != prompts,
                  label + ": the plot was not saved")
            rows, columns = lit_lines(read_png(run.screenshot))
            check(rows and columns, label + ": the saved picture has no axes")
    with VirtualDesktop() as own_desktop:
        with Run(program, own_desktop, directory) as run:
            run.desktop.type_text("3")  # at the prompt
            time.sleep(0.3)
            lose(own_desktop, run.window)
            status = ended_soon_after_loss(run, label + " at the prompt")
            check(status == 130, "%s at the prompt: status %d, not 130" % (label, status))
            check(run.program.read_output() == b"", "%s at the prompt: said %r"
                  % (label, run.program.read_output()))
    with VirtualDesktop() as own_desktop:
        with Run(program, own_desktop, directory) as run:
            run.reply("3", "1e19")
            run.expect_window_shows(run.last_screenshot())
            lose(own_desktop, run.window)
            status = ended_soon_after_loss(run, label + " while holding")
            check(status == 129, "%s while holding: status %d, not the fault's"
                  % (label, status))
            check(run.program.read_output() == fault_report(1, "invalid"),
                  "%s while holding: %r" % (label, run.program.read_output()))


one_case_per_row("losing_window",
                 [(name, loss) for name, loss in zip(
                     ("server_ends", "client_killed", "window_destroyed"), LOSSES)],
                 losing_window)


# Address space limits (kB, as `ulimit -v` takes them) of a small machine or a container.
SMALL_ADDRESS_SPACES = [150000, 300000]


def case_small_address_space(program, desktop, directory):
    """Within the address space a small machine or a container allows, the window opens, shows
    the plot as the screenshot has it, and the run ends cleanly, with no line from a library;
    the window needs a thread or two, not one a core."""
    for limit in SMALL_ADDRESS_SPACES:
        label = "ulimit -v %d" % limit
        with Run(program, desktop, directory, address_space_kb=limit) as run:
            run.reply("3", "1e19")  # a fault: the picture stands still
            run.expect_window_shows(run.last_screenshot())
            with open("/proc/%d/status" % run.program.process.pid) as status:
                fields = dict(line.split(":", 1) for line in status.read().splitlines())
            threads = int(fields["Threads"])
            check(threads <= 4, "%s: %d threads to show a window" % (label, threads))
            run.desktop.keys("space")
            status = run.program.wait()
            check(status == 129, "%s: status %d, not the fault's" % (label, status))
            check(run.program.read_output() == fault_report(1, "invalid"),
                  "%s: %r" % (label, run.program.read_output()))


def drawn_icons(program):
    """The icons the build drew beside the program (icons/SIZExSIZE/hypotrochoid.png), smallest
    first, as _NET_WM_ICON lists them: width, height, then each pixel as 0xAARRGGBB."""
    folder = os.path.join(os.path.dirname(os.path.abspath(program)), "icons")
    sizes = sorted(int(name.split("x")[0]) for name in os.listdir(folder)
                   if os.path.exists(os.path.join(folder, name, "hypotrochoid.png")))
    listed = []
    for size in sizes:
        icon = read_png(os.path.join(folder, "%dx%d" % (size, size), "hypotrochoid.png"))
        check(icon.alpha is not None, "the %d-pixel icon has no transparency" % size)
        listed += [icon.width, icon.height]
        listed += [(a << 24) | rgb for rgb, a in zip(icon.pixels, icon.alpha)]
    return sizes, listed


def icon_sizes(items):
    """The sizes _NET_WM_ICON's items list."""
    sizes = []
    while len(items) >= 2:
        sizes.append((items[0], items[1]))
        items = items[2 + items[0] * items[1]:]
    return sizes


def case_window_icon(program, desktop, directory):
    """The window's icon is the program's own: its _NET_WM_ICON holds every icon the build drew,
    pixel for pixel, before the window is first shown."""
    sizes, expected = drawn_icons(program)
    check(sizes, "the build drew no icons beside the program")
    with Run(program, desktop, directory) as run:
        seen = run.desktop.window_property(run.window, b"_NET_WM_ICON")
        check(seen is not None, "the window has no icon of its own")
        check(icon_sizes(seen) == [(size, size) for size in sizes],
              "the window's icons are %s, the build drew %s" % (icon_sizes(seen), sizes))
        differing = sum(1 for a, b in zip(seen, expected) if a != b)
        check(seen == expected, "the window's icons differ from the drawn ones in %d pixels"
              % differing)


# adapter, renderer, window sizes below the screen's own, each with the picture's frame in it
SHRINKS = [
    ("vga", "", [((639, 479), (0, 0, 639, 479)), ((500, 375), (0, 0, 500, 375))]),
    ("vga", "opengl", [((639, 479), (0, 0, 639, 479)), ((500, 375), (0, 0, 500, 375))]),
    ("ega", "software", [((500, 375), (0, 0, 500, 375))]),
    ("ega", "opengl", [((500, 375), (0, 0, 500, 375)), ((320, 240), (0, 0, 320, 240))]),
]


def lit_lines(image, frame=None):
    """The rows and the columns of `frame` (the whole image by default) that are lit nearly
    all along: the axes."""
    x0, y0, width, height = frame or (0, 0, image.width, image.height)
    lit = [[image.pixels[(y0 + y) * image.width + x0 + x] != BLACK for x in range(width)]
           for y in range(height)]
    rows = [y for y in range(height) if sum(lit[y]) >= 0.9 * width]
    columns = [x for x in range(width) if sum(lit[y][x] for y in range(height)) >= 0.9 * height]
    return rows, columns


def shrinking(program, desktop, directory, adapter, renderer, sizes):
    """In a window smaller than the screen every lit pixel stays: the one-pixel axes are whole
    lines of the window, and each window pixel shows the most lit screen pixel it stands for,
    whether the processor draws the picture or a renderer stretches it."""
    settings = {"HYPOTROCHOID_ADAPTER": adapter}
    if renderer:
        settings["SDL_RENDER_DRIVER"] = renderer
    with Run(program, desktop, directory, settings) as run:
        run.reply("3", "1e19")  # a fault: the picture, axes and report, stands still
        screen = run.last_screenshot()
        screen_rows, screen_columns = lit_lines(screen)
        check(screen_rows and screen_columns, "the screen shows no axes")
        run.desktop.tool("xdotool", "windowmove", str(run.window), "0", "0")
        for size, frame in sizes:
            label = "%s %s %dx%d" % ((adapter, renderer or "default renderer") + size)
            run.desktop.tool("xdotool", "windowsize", "--sync", str(run.window),
                             *map(str, size))
            run.expect_letterboxed(screen, size, frame, label)
            seen = run.capture()
            rows, columns = lit_lines(seen, frame)
            screen_width, screen_height, _ = MODES[adapter]
            for y in screen_rows:
                first, _ = destinations_showing(y, y, screen_height, frame[3])
                check(first in rows, "%s: the axis at screen row %d is gone" % (label, y))
            for x in screen_columns:
                first, _ = destinations_showing(x, x, screen_width, frame[2])
                check(first in columns, "%s: the axis at screen column %d is gone"
                      % (label, x))
        run.desktop.keys("space")
        status = run.program.wait()
        check(status == 129, "a key then ends the held fault (status %d): %r"
              % (status, run.program.read_output()))


one_case_per_row("shrinking", [("%s_%s" % (adapter, renderer or "default_renderer"),
                                (adapter, renderer, sizes))
                               for adapter, renderer, sizes in SHRINKS], shrinking)


def case_typing_cursor(program, desktop, directory):
    """While a reply is awaited an underline blinks where typing goes, drawn by the window
    only: a screenshot taken while typing (here by a break) has no cursor."""
    with Run(program, desktop, directory) as run:
        run.expect_cursor(cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS))
        run.desktop.type_text("3")
        cursor = cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS + 1)
        run.expect_cursor(cursor)
        typed = run.steady_capture(ignoring=cursor)
        run.desktop.keys("ctrl+c")
        check(run.program.wait() == 130, "Ctrl+C in the window is a break")
        screen = read_png(run.screenshot)
        underline = cursor_box("vga", (0, 0, 640, 480), 0, PROMPT_COLUMNS + 1)
        check(set(screen.region(underline)) == {BLACK}, "the screenshot shows the cursor")
        expected = screen.as_monitor_shows(*FIRST_WINDOW)
        check(typed.with_region_of(expected, cursor) == expected,
              "the window shows other than the screen beside the cursor")
    # Once the reply is in, the cursor goes: the held picture of a fault is the screen's alone.
    with Run(program, desktop, directory) as run:
        run.reply("3", "1e19")
        run.expect_window_shows(run.last_screenshot())


def case_signal_while_typing(program, desktop, directory):
    """A signal from outside while the window waits for a reply ends the run with the signal's
    status, after saving the picture as it stood, with what was typed so far."""
    with Run(program, desktop, directory) as run:
        run.expect_cursor(cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS))
        run.desktop.type_text("3")
        run.expect_cursor(cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS + 1))
        run.program.process.send_signal(signal.SIGTERM)
        check(run.program.wait() == 128 + signal.SIGTERM, "SIGTERM ends the run with 143")
        screen = read_png(run.screenshot)
        check(screen is not None, "no screenshot was saved")
        reply_cell = (PROMPT_COLUMNS * 8, 0, 8, 16)
        check(set(screen.region(reply_cell)) != {BLACK}, "the typed reply is not on the picture")


def case_terminal_hang_up(program, desktop, directory):
    """The terminal the program was started from hangs up while the window waits for a reply
    (no SIGHUP comes: the program is in a session of its own): a break as by SIGHUP."""
    with Run(program, desktop, directory) as run:
        run.expect_cursor(cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS))
        os.close(run.program.master)
        run.program.master = os.open(os.devnull, os.O_RDONLY)
        check(run.program.wait() == 128 + signal.SIGHUP, "a hang-up ends the run with 129")


def program_without_terminal(program, desktop, settings, streams):
    """The program as a desktop's menu starts it: a session of its own with no terminal, its
    standard streams on /dev/null or closed."""
    def close_standard_streams():
        for fd in (0, 1, 2):
            os.close(fd)
    process = subprocess.Popen(
        [program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, env=desktop.environment(settings), start_new_session=True,
        preexec_fn=close_standard_streams if streams == "closed" else None)
    with open("/proc/%d/stat" % process.pid) as f:
        terminal = int(f.read().rsplit(")", 1)[1].split()[4])
    check(terminal == 0, "the program has a controlling terminal")
    return process


class MenuRun(Run):
    """A Run of the program started as from a desktop's menu."""

    def __init__(self, program, desktop, directory, streams):
        self.desktop = desktop
        self.screenshot = os.path.join(directory, "screen.png")
        if os.path.exists(self.screenshot):
            os.remove(self.screenshot)
        # As the desktop entry starts it.
        settings = {"HYPOTROCHOID_DISPLAY": "window", "HYPOTROCHOID_SCREENSHOT": self.screenshot}
        self.process = program_without_terminal(program, desktop, settings, streams)
        self.program = self
        self.window = desktop.find_window(TITLE)
        desktop.focus(self.window)

    # What Run asks of its program.
    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=10):
        status = self.process.wait(timeout=timeout)
        return 128 - status if status < 0 else status

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


class PipedRun(MenuRun):
    """A Run of the program with its replies on a pipe that stays open: no input beyond the
    replies comes, so only a key in the window can stop the plot."""

    def __init__(self, program, desktop, directory, replies):
        self.desktop = desktop
        self.screenshot = os.path.join(directory, "screen.png")
        if os.path.exists(self.screenshot):
            os.remove(self.screenshot)
        reader, self.writer = os.pipe()
        os.write(self.writer, replies)
        settings = {"HYPOTROCHOID_DISPLAY": "window", "HYPOTROCHOID_SCREENSHOT": self.screenshot}
        self.process = subprocess.Popen(
            [program], stdin=reader, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=desktop.environment(settings), start_new_session=True)
        os.close(reader)
        self.program = self
        self.window = desktop.find_window(TITLE)
        desktop.focus(self.window)

    def stop(self):
        super().stop()
        os.close(self.writer)


def text_only(image, boxes):
    """A black picture of image's size with image's pixels in `boxes`."""
    picture = Image(image.width, image.height, [BLACK] * (image.width * image.height))
    for box in boxes:
        picture = picture.with_region_of(image, box)
    return picture


def menu_launch(program, desktop, directory, streams):
    """Started from a menu, with no terminal and the streams on /dev/null or closed: the
    prompts show in the window before each reply, the replies are typed into it, the curve
    forms, and a key ends the run with status 0."""
    with MenuRun(program, desktop, directory, streams) as run:
        first_prompt = cell_box("vga", FIRST_FRAME, 0, 0, PROMPT_COLUMNS)
        first_line = cell_box("vga", FIRST_FRAME, 0, 0, PROMPT_COLUMNS + 1)  # and the reply
        second_prompt = cell_box("vga", FIRST_FRAME, 2, 0, PROMPT_COLUMNS)
        first_cursor = cursor_box("vga", FIRST_FRAME, 0, PROMPT_COLUMNS)
        second_cursor = cursor_box("vga", FIRST_FRAME, 2, PROMPT_COLUMNS)
        asked = run.steady_capture(ignoring=first_cursor)
        run.reply("3")
        asked_again = run.steady_capture(ignoring=second_cursor)
        run.desktop.type_text("2")
        cursor = cursor_box("vga", FIRST_FRAME, 2, PROMPT_COLUMNS + 1)
        run.expect_cursor(cursor)
        typed = run.steady_capture(ignoring=cursor)
        run.desktop.keys("Return")
        run.screenshot_written()
        expected = read_png(run.screenshot).as_monitor_shows(*FIRST_WINDOW)
        check(typed.with_region_of(expected, cursor) == expected,
              "%s: the typed replies in the window are not the screen's" % streams)
        # Each prompt was there, alone, before its reply was typed.
        first_alone = text_only(expected, [first_prompt])
        check(asked.with_region_of(first_alone, first_cursor) == first_alone,
              "%s: the first prompt was not shown before its reply" % streams)
        second_alone = text_only(expected, [first_line, second_prompt])
        check(asked_again.with_region_of(second_alone, second_cursor) == second_alone,
              "%s: the second prompt was not shown before its reply" % streams)
        run.plot_is_forming()
        check(len(run.capture().colours()) > 2, "%s: no curve in colour" % streams)
        run.desktop.keys("x")
        check(run.program.wait() == 0, "%s: a key ends the plot with status 0" % streams)
        check(len(read_png(run.screenshot).colours()) > 2, "%s: no curve" % streams)


one_case_per_row("menu_launch", [("devnull", ("devnull",)), ("closed", ("closed",))], menu_launch)


def case_piped_replies_key(program, desktop, directory):
    """With the replies from a pipe, a key in the window still ends the plot: whoever watches
    the picture can stop it."""
    with PipedRun(program, desktop, directory, b"3\n2\n") as run:
        run.plot_is_forming()
        check(run.program.running(), "the plot goes on until a key")
        run.desktop.keys("q")
        check(run.program.wait() == 0, "a key in the window ends the plot with status 0")
        check(len(read_png(run.screenshot).colours()) > 2, "no curve")


def case_menu_launch_fault(program, desktop, directory):
    """Started from a menu, a fault's report is drawn on the held picture, the title says how
    to close it, and a key ends the run with the fault's status."""
    for streams in ("devnull", "closed"):
        with MenuRun(program, desktop, directory, streams) as run:
            run.reply("3", "1e19")
            held = desktop.find_window(HOLDING_TITLE)
            check(held == run.window, "%s: the held window is another" % streams)
            screen = run.last_screenshot()
            report = cell_box("vga", (0, 0, 640, 480), 0, 0, 80, 3)
            check(WHITE in screen.region(report), "%s: no report on the picture" % streams)
            run.expect_window_shows(screen)
            time.sleep(0.3)
            check(run.program.running(), "%s: the picture is held until a key" % streams)
            run.desktop.keys("Return")
            check(run.program.wait() == 129, "%s: a key ends the held fault with its status"
                  % streams)


def case_module_loading(program, desktop, directory):
    """The window module is loaded from the installed layout or from beside the program, never
    from the current directory or a library path, and only when a window is to open; one that
    cannot be loaded says why, and the automatic choice moves on."""
    # The copies are installed beside the build, not under the shared /tmp: a module is loaded
    # only from folders no one else may write.
    installs = tempfile.mkdtemp(prefix="module-loading-", dir=os.path.dirname(program))
    try:
        check_module_loading(program, desktop, directory, installs)
    finally:
        shutil.rmtree(installs)


def check_module_loading(program, desktop, directory, installs):
    module = os.path.join(os.path.dirname(program), "hypotrochoid-window.so")
    replies = os.path.join(directory, "replies")
    with open(replies, "w") as f:
        f.write("3\n2\n")
    prompts = b"Circle ratio (>=1: \r\nPen position (>1): "

    def install(name, module_file=None):
        root = os.path.join(installs, name)
        os.makedirs(os.path.join(root, "bin"))
        shutil.copy2(program, os.path.join(root, "bin", "hypotrochoid"))
        if module_file is not None:
            os.makedirs(os.path.join(root, "lib", "hypotrochoid"))
            shutil.copy2(module_file, os.path.join(root, "lib", "hypotrochoid",
                                                   "hypotrochoid-window.so"))
        return os.path.join(root, "bin", "hypotrochoid")

    def run(executable, settings, cwd=None):
        environment = desktop.environment(dict({"HYPOTROCHOID_KEY_AFTER": "3"}, **settings))
        with open(replies) as stdin:
            return subprocess.run([executable], stdin=stdin, capture_output=True, timeout=20,
                                  env=environment, cwd=cwd)

    installed = install("installed", module)
    result = run(installed, {"HYPOTROCHOID_DISPLAY": "window"})
    check((result.returncode, result.stdout, result.stderr) == (0, prompts, b""),
          "installed: %r" % (result,))

    alone = install("alone")
    missing = os.path.join(installs, "alone", "lib", "hypotrochoid", "hypotrochoid-window.so")
    beside = os.path.join(installs, "alone", "bin", "hypotrochoid-window.so")
    why = ("hypotrochoid: no window: %s and %s: No such file or directory\n"
           % (missing, beside)).encode()
    elsewhere = os.path.join(directory, "elsewhere")
    os.makedirs(elsewhere)
    shutil.copy2(module, elsewhere)
    for settings, cwd in (({}, None), ({}, elsewhere), ({"LD_LIBRARY_PATH": elsewhere}, None)):
        result = run(alone, dict({"HYPOTROCHOID_DISPLAY": "window"}, **settings), cwd)
        check((result.returncode, result.stdout, result.stderr)
              == (0, b"Mode not supported\r\n", why),
              "the module from %s: %r" % (cwd or settings or "nowhere", result))

    broken = install("broken", replies)  # a text file where the module belongs
    result = run(broken, {"HYPOTROCHOID_DISPLAY": "window"})
    placed = os.path.join(installs, "broken", "lib", "hypotrochoid", "hypotrochoid-window.so")
    lines = result.stderr.decode().splitlines()
    check(result.stdout == b"Mode not supported\r\n" and len(lines) == 1
          and lines[0].startswith("hypotrochoid: no window: %s: " % placed),
          "a broken module: %r" % (result,))
    # Left to choose, the same line, and the plot goes on without the window.
    result = run(broken, {})
    check((result.returncode, result.stdout) == (0, prompts)
          and result.stderr.decode().splitlines() == lines,
          "a broken module, the display chosen automatically: %r" % (result,))
    # Not installed at all, chosen automatically: nothing to say.
    result = run(alone, {})
    check((result.returncode, result.stdout, result.stderr) == (0, prompts, b""),
          "no module, the display chosen automatically: %r" % (result,))

    # What a run maps: the module and SDL only when a window opens. The program waits for its
    # first reply on a pipe; its output goes to a terminal, which shows the prompt at once
    # unless a window shows it.
    def mapped(settings, session):
        environment = desktop.environment(settings)
        if not session:
            environment.pop("DISPLAY")
        user, terminal = pty.openpty()
        reader, writer = os.pipe()
        process = subprocess.Popen([program], stdin=reader, stdout=terminal, stderr=terminal,
                                   env=environment, start_new_session=True)
        os.close(reader)
        os.close(terminal)
        maps_path = "/proc/%d/maps" % process.pid
        shown = bytearray()

        def prompted():
            if select.select([user], [], [], 0)[0]:
                shown.extend(os.read(user, 4096))
            return b"Circle ratio" in shown
        try:
            if session and settings.get("HYPOTROCHOID_DISPLAY") != "none":
                desktop.find_window(TITLE)  # a window says nothing on the terminal
            else:
                wait_until(prompted, 10, "the first prompt")
            with open(maps_path) as maps:
                mapped_files = maps.read()
            return {name for name in ("hypotrochoid-window", "libSDL2", "libX11")
                    if name in mapped_files}
        finally:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            os.close(user)
            os.close(writer)

    check(mapped({}, session=False) == set(), "with no session something was loaded")
    check(mapped({"HYPOTROCHOID_DISPLAY": "none"}, session=True) == set(),
          "the none display loaded the window's libraries")
    loaded = mapped({}, session=True)
    check(loaded == {"hypotrochoid-window", "libSDL2", "libX11"},
          "a window opened with %s mapped" % sorted(loaded))


def case_scripted_input(program, desktop, directory):
    """With the replies in a file and the output to pipes the window only shows: the prompts go
    to standard output, the report to standard error, and a fault ends the program at once."""
    replies = os.path.join(directory, "replies")
    with open(replies, "w") as f:
        f.write("3\n1e19\n")
    with open(replies) as stdin:
        result = subprocess.run([program], stdin=stdin, capture_output=True, timeout=20,
                                env=desktop.environment())
    check(result.returncode == 129, "status %d" % result.returncode)
    check(result.stdout == b"Circle ratio (>=1: \r\nPen position (>1): ",
          "prompts %r" % result.stdout)
    check(result.stderr == fault_report(1, "invalid").replace(b"\r\r", b"\r"),
          "report %r" % result.stderr)


def case_no_session(program, desktop, directory):
    """Without a graphical session the window declines with its reason; asked for by name, no
    mode is accepted."""
    for display in (None, ":%d" % dead_display_number()):
        environment = desktop.environment({"HYPOTROCHOID_DISPLAY": "window"})
        environment.pop("DISPLAY")
        if display:
            environment["DISPLAY"] = display
        result = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=20, env=environment)
        check(result.returncode == 0, "status %d" % result.returncode)
        check(result.stdout == b"Mode not supported\r\n", "output %r" % result.stdout)
        lines = result.stderr.decode().splitlines()
        check(len(lines) == 1 and lines[0].startswith("hypotrochoid: no window: "),
              "one line saying why: %r" % result.stderr)


def dead_display_number():
    """A display number no X server listens on."""
    number = 900
    while os.path.exists("/tmp/.X11-unix/X%d" % number):
        number += 1
    return number


def portrait(program, path):
    """A picture of the window on a small desktop: a curve well formed, the plot still going."""
    with VirtualDesktop(1024, 768) as desktop, tempfile.TemporaryDirectory() as directory:
        with Run(program, desktop, directory, {"HYPOTROCHOID_SPEED": "20000"}) as run:
            run.reply("15.5", "20")
            time.sleep(4)
            run.capture().write_png(path)
            run.desktop.keys("q")
            check(run.program.wait() == 0, "the portrait's run ended badly")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the program under test")
    parser.add_argument("--portrait", help="write a picture of the window to this file")
    parser.add_argument("--run", nargs=argparse.REMAINDER,
                        help="run this command on a virtual desktop")
    arguments = parser.parse_args()
    if not arguments.run and not (arguments.portrait and arguments.program):
        parser.error("give --run COMMAND, or --program and --portrait")
    try:
        require_tools()
        if arguments.run:
            with VirtualDesktop() as desktop:
                return subprocess.run(arguments.run, env=desktop.environment()).returncode
        portrait(arguments.program, arguments.portrait)
        return 0
    except pytest.skip.Exception as skip:
        print("skipped:", skip)
        return SKIP_STATUS


if __name__ == "__main__":
    sys.exit(main())
