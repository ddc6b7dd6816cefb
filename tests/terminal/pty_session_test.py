"""The program on the terminal display in a pseudo-terminal of the test's own, for what no
terminal emulator would do: sizes up to the largest a terminal can report, and storms of resize
signals. What the program writes is read back whole.

    python3 -m pytest pty_session_test.py --program PROGRAM
"""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import threading
import time

class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(predicate, what, timeout=15.0, process=None):
    deadline = time.monotonic() + timeout
    while not predicate():
        if process is not None and process.poll() is not None:
            raise TestFailure("the program ended with status %d, waiting for %s"
                              % (process.returncode, what))
        if time.monotonic() > deadline:
            raise TestFailure("timed out waiting for %s" % what)
        time.sleep(0.01)


# Where the display moves the cursor: row;column, counted from 1.
CURSOR_MOVE = re.compile(rb"\x1b\[(\d+);(\d+)H")
# A full redraw starts in the top-left corner, where no change alone starts.
FULL_REDRAW = b"\x1b[1;1H"


class PseudoTerminalRun:
    """The program with a pseudo-terminal as its standard streams, everything it writes kept."""

    def __init__(self, program, columns, rows, settings=None, stderr=None):
        self.master, slave = os.openpty()
        self.resize(columns, rows, slave)
        environment = {k: v for k, v in os.environ.items()
                       if not k.startswith("HYPOTROCHOID_")
                       and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update({"HYPOTROCHOID_DISPLAY": "terminal", "LANG": "C.UTF-8",
                            "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"})
        environment.update(settings or {})
        self.process = subprocess.Popen([program], stdin=slave, stdout=slave,
                                        stderr=slave if stderr is None else stderr,
                                        env=environment, start_new_session=True)
        os.close(slave)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reading = True
        self.reader = threading.Thread(target=self.read_all, daemon=True)
        self.reader.start()

    def read_all(self):
        # Never blocked in a read for long, so that the terminal can be hung up: a read in
        # progress would keep its side open.
        while self.reading:
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                block = os.read(self.master, 1 << 16)
            except OSError:
                return
            if not block:
                return
            with self.lock:
                self.output.extend(block)

    def hang_up(self):
        """Closes the terminal's other side, as a terminal emulator that goes away does. The
        program is in a session of its own, so no SIGHUP comes with it."""
        self.reading = False
        self.reader.join(5)
        os.close(self.master)
        self.master = None

    def written(self):
        with self.lock:
            return bytes(self.output)

    def resize(self, columns, rows, fd=None):
        fcntl.ioctl(self.master if fd is None else fd, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, 0, 0))

    def type(self, text):
        os.write(self.master, text)

    def in_key_mode(self):
        """Whether the program has the terminal out of line mode, testing for keys."""
        return not termios.tcgetattr(self.master)[3] & termios.ICANON

    def answer_and_plot(self, what, rows):
        # A prompt shows as far as the terminal has room: one column shows its first letter,
        # one row only the first prompt.
        wait_for(lambda: b"C" in self.written(), "%s: the first prompt" % what,
                 process=self.process)
        shown = len(self.written())
        self.type(b"3\n")
        if rows > 1:
            wait_for(lambda: b"P" in self.written()[shown:], "%s: the second prompt" % what,
                     process=self.process)
        else:
            time.sleep(0.5)
        self.type(b"2\n")
        wait_for(self.in_key_mode, "%s: the plot's key tests" % what, process=self.process)

    def end(self, timeout=20):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise TestFailure("the program did not end")
        self.reader.join(5)
        if self.master is not None:
            os.close(self.master)
        return status


def check_moves_within(output, columns, rows, what):
    for match in CURSOR_MOVE.finditer(output):
        row, column = int(match.group(1)), int(match.group(2))
        check(1 <= row <= rows and 1 <= column <= columns,
              "%s: a cursor move to %d;%d, outside the terminal" % (what, row, column))


# Up to the largest size a terminal can report (its size is two 16-bit numbers).
ABSURD_SIZES = [(46341, 46341), (65535, 65535), (20000, 20000), (65535, 1), (1, 65535), (1, 1),
                (2000, 3)]


def test_absurd_sizes(program):
    for columns, rows in ABSURD_SIZES:
        what = "%d x %d" % (columns, rows)
        run = PseudoTerminalRun(program, columns, rows)
        run.answer_and_plot(what, rows)
        time.sleep(0.3)
        run.type(b"k")
        status = run.end()
        output = run.written()
        check(status == 0, "%s: status %d" % (what, status))
        # Never more than a picture's worth at a time: a few frames of the screen's pixels.
        check(len(output) < (16 << 20), "%s: %d bytes written" % (what, len(output)))
        check_moves_within(output, columns, rows, what)


def test_resize_signal_storm(program):
    """Hundreds of resizes in a second are drawn at most at the display's rate of frames."""
    run = PseudoTerminalRun(program, 80, 24, {"HYPOTROCHOID_SPEED": "20"})
    run.answer_and_plot("80 x 24", 24)
    time.sleep(0.3)
    before = len(run.written())
    started = time.monotonic()
    for i in range(300):
        run.resize(*((100, 30) if i % 2 else (80, 24)))
        run.process.send_signal(signal.SIGWINCH)
        time.sleep(0.003)
    time.sleep(0.3)
    seconds = time.monotonic() - started
    during = run.written()[before:]
    run.type(b"k")
    status = run.end()
    check(status == 0, "status %d after the storm" % status)
    redraws = during.count(FULL_REDRAW)
    # 30 frames a second, and one more for the frame due when the storm began.
    check(1 <= redraws <= 30 * seconds + 2,
          "%d full redraws in %.1f s of resizes" % (redraws, seconds))


def wait_for_end_after_hang_up(run, what):
    try:
        status = run.end(timeout=10)
    except TestFailure:
        raise TestFailure("%s: the program did not end after the terminal hung up" % what)
    check(status == -signal.SIGHUP, "%s: status %s, not SIGHUP's" % (what, status))


def test_hang_up_during_the_plot(program):
    """A terminal that hangs up ends the run as SIGHUP would, on the terminal display and on
    none with the terminal as its keyboard."""
    for display in ("terminal", "none"):
        run = PseudoTerminalRun(program, 80, 24, {"HYPOTROCHOID_DISPLAY": display,
                                                  "HYPOTROCHOID_SPEED": "20"})
        run.answer_and_plot(display, 24)
        time.sleep(0.3)
        run.hang_up()
        wait_for_end_after_hang_up(run, "%s display during the plot" % display)


def test_hang_up_at_a_prompt(program):
    """At a prompt the read fails: that is a hang-up too, not input that ended (which would
    leave R at 0 and end with the invalid operation's report)."""
    error_path = "/tmp/hypotrochoid-hang-up-%d.err" % os.getpid()
    with open(error_path, "w") as error:
        run = PseudoTerminalRun(program, 80, 24, stderr=error)
    try:
        wait_for(lambda: b"C" in run.written(), "the first prompt", process=run.process)
        time.sleep(0.2)
        run.hang_up()
        wait_for_end_after_hang_up(run, "at a prompt")
        written = open(error_path).read()
        check(written == "", "at a prompt: standard error says %r" % written)
    finally:
        os.remove(error_path)
