"""A terminal for the tests: a tmux server on a socket of its own, one pane running a shell,
with the pane's text, colours and cursor read back through capture-pane and display. Whether
a missing tmux skips a test or fails it is the tests' policy (harness/skips.py)."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

from harness.skips import SKIP_STATUS, required

PROMPT = "READY> "


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char, fg, bg):
        self.char = char
        self.fg = fg  # 0xRRGGBB, or None for the terminal's default
        self.bg = bg

    def colours(self):
        """The colours the cell shows: the background, and the foreground where a glyph is."""
        shown = {self.bg}
        if self.char != " ":
            shown.add(self.fg)
        return shown - {None}


def parse_capture(text):
    """Rows of Cells from `capture-pane -e -p -N` output."""
    rows = []
    for line in text.split("\n"):
        fg = bg = None
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                end = i + 2
                while end < len(line) and not ("@" <= line[end] <= "~"):
                    end += 1
                if end < len(line) and line[end] == "m":
                    fg, bg = apply_sgr(line[i + 2 : end], fg, bg)
                i = end + 1
                continue
            row.append(Cell(line[i], fg, bg))
            i += 1
        rows.append(row)
    return rows


def apply_sgr(parameters, fg, bg):
    values = [int(v) if v else 0 for v in parameters.split(";")] if parameters else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            fg = bg = None
        elif v in (38, 48) and i + 4 < len(values) and values[i + 1] == 2:
            rgb = (values[i + 2] << 16) | (values[i + 3] << 8) | values[i + 4]
            if v == 38:
                fg = rgb
            else:
                bg = rgb
            i += 4
        elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
            i += 2  # indexed colours: not what the display writes
            if v == 38:
                fg = -1
            else:
                bg = -1
        elif v == 39:
            fg = None
        elif v == 49:
            bg = None
        elif 30 <= v <= 37 or 90 <= v <= 97:
            fg = -1
        elif 40 <= v <= 47 or 100 <= v <= 107:
            bg = -1
        i += 1
    return fg, bg


def tmux_available():
    return shutil.which("tmux") is not None


def tmux_missing():
    """Why there can be no tmux session here, or None."""
    return None if tmux_available() else "tmux is not installed"


def skip_or_fail_without_tmux():
    """Exits: skipped without tmux, unless the run insists on the desktop tests."""
    missing = tmux_missing()
    if missing is None:
        return
    if required():
        print("%s (the desktop tests are required)" % missing)
        raise SystemExit(1)
    print("skipped: %s" % missing)
    raise SystemExit(SKIP_STATUS)


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


class Session:
    """`shell`: bash, or dash, which (unlike bash) takes the terminal's modes as it finds them,
    so a program that leaves them changed shows at its prompt."""

    def __init__(self, program, columns=80, rows=24, environment=None, shell="bash"):
        self.program = program
        self.socket = "hypotrochoid-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.directory = tempfile.mkdtemp(prefix="hypotrochoid-terminal-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("HYPOTROCHOID_")}
        env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"})
        env.pop("TMUX", None)
        self.env = env
        self.run_environment = dict(environment or {})
        if shell == "dash":
            command = "PS1='%s' exec dash -i" % PROMPT
        else:
            rc = self.path("bashrc")
            with open(rc, "w") as f:
                f.write("PS1='%s'\nunset PROMPT_COMMAND\n" % PROMPT)
            command = "bash --rcfile %s --noprofile" % rc
        self.tmux(
            "-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
            "-s", "main", command,
        )
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for(lambda: self.text_rows()[0].startswith(PROMPT), "the shell's prompt")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.directory, ignore_errors=True)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, *args], env=self.env,
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise TestFailure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def path(self, name):
        return os.path.join(self.directory, name)

    def send(self, *keys):
        self.tmux("send-keys", "-t", "main", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "main", "-l", text)

    def shell(self, command):
        self.type(command)
        self.send("Enter")

    def start_program(self, redirections=""):
        """Runs the program from the shell, its pid in a file, the terminal's modes noted first."""
        settings = " ".join("%s=%s" % item for item in sorted(self.run_environment.items()))
        self.shell("stty -a > %s; echo MARKER-BEFORE-RUN" % self.path("stty-before"))
        self.wait_for(lambda: self.prompt_count() >= 2, "the shell after stty")
        # No core file from a break by Ctrl+\.
        self.shell(
            "env HYPOTROCHOID_DISPLAY=terminal %s sh -c 'ulimit -c 0; echo $$ > %s; exec \"$0\"' "
            "%s %s" % (settings, self.path("pid"), self.program, redirections)
        )

    def program_pid(self):
        self.wait_for(lambda: os.path.exists(self.path("pid")) and
                      open(self.path("pid")).read().strip(), "the program's pid")
        return int(open(self.path("pid")).read())

    def kill_program(self, signal_number):
        os.kill(self.program_pid(), signal_number)

    def program_running(self):
        """Whether the program's process is still there (not even a zombie)."""
        return os.path.exists("/proc/%d" % self.program_pid())

    def terminal_modes(self):
        """The pane's terminal modes as `stty -a` shows them, read from outside the pane."""
        tty = self.info("#{pane_tty}")
        return subprocess.run(["stty", "-a", "-F", tty], capture_output=True, text=True,
                              timeout=10).stdout

    def in_key_mode(self):
        """Whether the program has the terminal out of line mode, as while it tests for keys."""
        return "-icanon" in self.terminal_modes().split()

    def wait_for_shell(self):
        """Until the program has ended and the shell prompts again on the normal screen."""
        self.wait_for(lambda: self.info("#{alternate_on}") == "0" and self.prompt_count() >= 3,
                      "the shell's prompt after the program")

    def finish_shell_checks(self):
        """After the program: its status and the terminal's modes, read by the shell. Whatever
        was typed at the prompt is discarded first."""
        self.wait_for_shell()
        self.send("C-u")
        self.shell("echo status=$?; stty -a > %s" % self.path("stty-after"))
        self.wait_for(lambda: self.status() is not None, "the program's status")
        self.wait_for(lambda: os.path.getsize(self.path("stty-after")) > 0, "stty after")
        time.sleep(0.1)
        return self.status()

    def status(self):
        for row in self.text_rows():
            if row.startswith("status="):
                return int(row[len("status="):].strip())
        return None

    def terminal_modes_unchanged(self):
        before = open(self.path("stty-before")).read()
        after = open(self.path("stty-after")).read()
        if before != after:
            print("stty -a before the run:\n%s\nand after it:\n%s" % (before, after))
        return before == after

    def prompt_count(self):
        return sum(1 for row in self.text_rows() if row.startswith(PROMPT))

    def last_prompt_row(self):
        rows = [row for row in self.text_rows() if row.startswith(PROMPT)]
        return rows[-1] if rows else None

    def text_rows(self):
        return self.tmux("capture-pane", "-p", "-N", "-t", "main").split("\n")

    def cells(self):
        rows = parse_capture(self.tmux("capture-pane", "-e", "-p", "-N", "-t", "main"))
        return rows

    def info(self, format_string):
        return self.tmux("display-message", "-p", "-t", "main", format_string).strip()

    def cursor(self):
        x, y, shown = self.info("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), shown == "1"

    def size(self):
        columns, rows = self.info("#{pane_width} #{pane_height}").split()
        return int(columns), int(rows)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "main", "-x", str(columns), "-y", str(rows))

    def wait_until_checked(self, checks, timeout=15.0):
        """Runs `checks` until they pass; fails with their last failure."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return checks()
            except TestFailure:
                if time.monotonic() > deadline:
                    raise
            time.sleep(0.1)

    def wait_for(self, predicate, what, timeout=15.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if predicate():
                    return
            except (OSError, ValueError, IndexError):
                pass
            if time.monotonic() > deadline:
                raise TestFailure("timed out waiting for %s; the pane shows:\n%s"
                                  % (what, "\n".join(self.text_rows())))
            time.sleep(0.05)


__all__ = ["Session", "Cell", "check", "tmux_missing", "TestFailure", "PROMPT", "signal"]
