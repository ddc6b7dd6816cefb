#!/usr/bin/env python3
"""End-to-end tests of the window display: the program in a real window on a virtual desktop,
started from a (pseudo-)terminal, its replies typed into the window as key events.

    window_test.py --program PATH CASE      runs one case (or "all"); status 77 when skipped
    window_test.py --program PATH --portrait OUT.png
                                            a picture of the window for the README
    window_test.py --run COMMAND...         runs COMMAND on a virtual desktop
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (SKIP_STATUS, Image, ProgramOnTerminal, Skip,  # noqa: E402
                     VirtualDesktop, read_png, require_tools, wait_until)

TITLE = "hypotrochoid"
# On a 1280 x 1024 desktop the first window is twice 640 x 480.
FIRST_WINDOW = (1280, 960)
BLACK = 0x000000


class Run:
    """One run of the program on the desktop, with a screenshot file of its own."""

    def __init__(self, program, desktop, directory, settings=None):
        self.desktop = desktop
        self.screenshot = os.path.join(directory, "screen.png")
        if os.path.exists(self.screenshot):
            os.remove(self.screenshot)
        environment = {"HYPOTROCHOID_SCREENSHOT": self.screenshot}
        environment.update(settings or {})
        self.program = ProgramOnTerminal(program, desktop, environment)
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

    def capture(self):
        return self.desktop.capture(self.window)

    def steady_capture(self):
        """The window's picture once it has stopped changing."""
        previous = self.capture()
        for _ in range(50):
            time.sleep(0.15)
            current = self.capture()
            if current == previous:
                return current
            previous = current
        raise AssertionError("the window's picture does not stand still")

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


def case_typing_and_key(program, desktop, directory):
    """The replies are typed into the window (echoed, Backspace erases), the plot forms, and a
    key ends it with status 0; the terminal receives nothing, the window closes."""
    with Run(program, desktop, directory) as run:
        run.desktop.type_text("39")
        run.desktop.keys("BackSpace", "Return")
        run.desktop.type_text("2")
        typed = run.steady_capture()
        check((typed.width, typed.height) == FIRST_WINDOW, "first window size")
        check(typed.colours() == {BLACK, 0xFFFFFF}, "the prompts are white on black")
        # The screen as it is about to be cleared is the one the window showed before Enter.
        run.desktop.keys("Return")
        run.screenshot_written()
        prompt_screen = read_png(run.screenshot)
        check(prompt_screen.as_monitor_shows(*FIRST_WINDOW) == typed,
              "the typed prompts in the window are not the screen's")
        run.plot_is_forming()
        check(run.program.running(), "the plot goes on until a key")
        run.desktop.keys("x")
        check(run.program.wait() == 0, "a key ends the plot with status 0")
        check(run.program.read_output() == b"", "console text stays in the window: %r"
              % run.program.read_output())
        check(not run.window_shown(), "the window has closed")


def case_keys_that_count(program, desktop, directory):
    """Modifiers alone and Alt+Enter do not end the plot; a letter, a function key, an arrow
    key and an editing key each do."""
    for key in ("a", "F5", "Left", "Home"):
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


# window size -> the picture's frame in it (x, y, width, height): a whole multiple of 640 x 480
# where one nearly fills the window, else the largest 4:3 frame; centred, black around it.
RESIZES = [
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
            expected = letterboxed(screen, size, frame)
            seen = None
            deadline = time.monotonic() + 5
            while seen != expected and time.monotonic() < deadline:
                time.sleep(0.05)
                seen = run.capture()
            check(seen == expected, "in a %dx%d window the picture differs in %d pixels, first %s"
                  % (size + (seen.differences(expected), seen.first_difference(expected))))
        run.desktop.keys("space")
        check(run.program.wait() == 129, "a key then ends the held fault")


# adapter, renderer, window size, the picture's frame in it: typing redraws only the rows it
# changes, and they must land where a whole redraw would put them, at any scale.
TYPED_AFTER_RESIZE = [
    ("vga", "", (1024, 768), (0, 0, 1024, 768)),
    ("ega", "", (1000, 500), (180, 10, 640, 480)),
    ("cga", "", (512, 512), (0, 64, 512, 384)),
    ("cga", "software", (1280, 1000), (0, 20, 1280, 960)),
    ("ega", "opengl", (1024, 768), (0, 0, 1024, 768)),
]


def case_typing_after_resizing(program, desktop, directory):
    """Typed into a resized window, the prompts show as the screen has them, scaled to the
    frame, letterboxed."""
    for adapter, renderer, size, frame in TYPED_AFTER_RESIZE:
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
            typed = run.steady_capture()
            run.desktop.keys("Return")
            run.screenshot_written()
            expected = letterboxed(read_png(run.screenshot), size, frame)
            check(typed == expected, "%s: the typed prompts differ in %d pixels, first %s"
                  % (label, typed.differences(expected), typed.first_difference(expected)))
            run.desktop.keys("x")
            check(run.program.wait() == 0, label + ": a key ends the plot with status 0")


# adapter, renderer, replies, status, fault number, fault text
FAULTS = [
    ("vga", "", ("3", "1e19"), 129, 1, "invalid"),         # 640 x 480: at the first dot
    ("cga", "", ("3", "-2"), 131, 3, "divide by 0"),       # 320 x 200: right after the axes
    ("ega", "", ("1e39",), 132, 4, "overflow"),            # 640 x 350: under the first prompt
    ("cga", "opengl", ("3", "-2"), 131, 3, "divide by 0"),
    ("ega", "opengl", ("3", "1e19"), 129, 1, "invalid"),
    ("vga", "opengles2", ("3", "-2"), 131, 3, "divide by 0"),
    ("cga", "software", ("1e39",), 132, 4, "overflow"),
]


def case_fault_holds_picture(program, desktop, directory):
    """After a fault the window keeps the picture with the report drawn over it, exactly the
    screen's, stretched to 4:3; a key ends the program with the fault's status, and only then
    the report reaches the terminal."""
    for adapter, renderer, replies, status, number, text in FAULTS:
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


CASES = {
    "typing_and_key": case_typing_and_key,
    "keys_that_count": case_keys_that_count,
    "resizing": case_resizing,
    "typing_after_resizing": case_typing_after_resizing,
    "fault_holds_picture": case_fault_holds_picture,
    "closing_window": case_closing_window,
    "scripted_input": case_scripted_input,
    "no_session": case_no_session,
}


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
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--portrait")
    parser.add_argument("--run", nargs=argparse.REMAINDER)
    parser.add_argument("case", nargs="?")
    arguments = parser.parse_args()
    try:
        require_tools()
        if arguments.run:
            with VirtualDesktop() as desktop:
                return subprocess.run(arguments.run, env=desktop.environment()).returncode
        if arguments.portrait:
            portrait(arguments.program, arguments.portrait)
            return 0
        names = list(CASES) if arguments.case == "all" else [arguments.case]
        for name in names:
            with VirtualDesktop() as desktop, tempfile.TemporaryDirectory() as directory:
                CASES[name](arguments.program, desktop, directory)
            print("passed:", name)
        return 0
    except Skip as skip:
        print("skipped:", skip)
        return SKIP_STATUS


if __name__ == "__main__":
    sys.exit(main())
