"""The program as the benchmarks run it: a process of its own session, started with the standard
streams and settings a measurement chooses, watched through /proc, and always ended and reaped.
"""

import contextlib
import errno
import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def environment(settings, base=None):
    """`base` (the caller's environment) without its own HYPOTROCHOID_ settings, plus
    `settings`."""
    env = {name: value for name, value in (base or os.environ).items()
           if not name.startswith("HYPOTROCHOID_")}
    env.update(settings)
    return env


class Program:
    """A running program; a context manager that kills and reaps it if it is still there."""

    def __init__(self, path, env, stdin, stdout, stderr):
        actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, stdout, 1),
                   (os.POSIX_SPAWN_DUP2, stderr, 2)]
        self.started = time.perf_counter()
        self.pid = os.posix_spawn(path, [path], env, file_actions=actions, setsid=True)
        self.status = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def running(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is None

    def wait(self, timeout):
        """The exit status (negative: the signal), or None if it has not ended by then."""
        deadline = time.monotonic() + timeout
        while self.running():
            if time.monotonic() > deadline:
                return None
            time.sleep(0.001)
        return self.status

    def wait_for_end(self, timeout):
        """Sleeps until the process ends (woken by the system as it does, through a pidfd)
        and returns the moment it was seen; None if it is still running after `timeout`."""
        if self.status is not None:
            return None
        pidfd = os.pidfd_open(self.pid)
        try:
            ready, _, _ = select.select([pidfd], [], [], timeout)
            seen = time.perf_counter()
        finally:
            os.close(pidfd)
        if not ready:
            return None
        _, status = os.waitpid(self.pid, 0)
        self.status = os.waitstatus_to_exitcode(status)
        return seen

    def stop(self):
        if self.status is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            _, status = os.waitpid(self.pid, 0)
            self.status = os.waitstatus_to_exitcode(status)

    def cpu_seconds(self):
        return cpu_seconds(self.pid)

    def thread_cpu_seconds(self):
        return thread_cpu_seconds(self.pid)

    def status_field_kb(self, name):
        """A size from /proc/PID/status (VmRSS, VmHWM...) in kB."""
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        raise RuntimeError("no %s in /proc/%d/status" % (name, self.pid))


def stat_cpu_seconds(path):
    """User and system time from a /proc stat file."""
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, utime and stime fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_seconds(pid):
    """User and system time of all the process's threads so far."""
    return stat_cpu_seconds("/proc/%d/stat" % pid)


def thread_cpu_seconds(pid):
    """Each thread's user and system time so far, by thread id."""
    times = {}
    for thread in os.listdir("/proc/%d/task" % pid):
        try:
            times[int(thread)] = stat_cpu_seconds("/proc/%d/task/%s/stat" % (pid, thread))
        except FileNotFoundError:  # it has just ended
            pass
    return times


def bytes_in_pipe(fd):
    """Bytes written to the pipe and not yet read (either end of it will do)."""
    count = fcntl.ioctl(fd, termios.FIONREAD, struct.pack("i", 0))
    return struct.unpack("i", count)[0]


def wait_until_read(pipe_writer, timeout=5):
    """Until the program has read all that was written into its input pipe."""
    deadline = time.monotonic() + timeout
    while bytes_in_pipe(pipe_writer) > 0:
        if time.monotonic() > deadline:
            raise RuntimeError("the program did not read its replies")
        time.sleep(0.001)


def open_terminal(columns=80, rows=24):
    """A pseudo-terminal of that size: (the user's end, the program's end)."""
    user, program = os.openpty()
    fcntl.ioctl(program, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return user, program


def read_available(fd, timeout):
    """What the fd gives within `timeout` seconds: b"" on time-out or once it has ended."""
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return b""
    try:
        return os.read(fd, 65536)
    except OSError as error:
        if error.errno == errno.EIO:  # a terminal whose other end has gone
            return b""
        raise


def devnull():
    return os.open(os.devnull, os.O_RDWR)


class Descriptors:
    """File descriptors that are closed together at the end of a block."""

    def __init__(self):
        self.fds = []

    def add(self, *fds):
        self.fds.extend(fds)
        return fds[0] if len(fds) == 1 else fds

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for fd in self.fds:
            try:
                os.close(fd)
            except OSError:
                pass
        return False


@contextlib.contextmanager
def plotting(path, env, replies=b"3\n2\n"):
    """The program with a pipe for standard input and its output thrown away, once it has read
    `replies`: yields (the running Program, the pipe's writing end, for the key)."""
    with Descriptors() as fds:
        reader, writer = fds.add(*os.pipe())
        sink = fds.add(devnull())
        with Program(path, env, reader, sink, sink) as run:
            os.write(writer, replies)
            wait_until_read(writer)
            yield run, writer


def run_to_end(argv, timeout, env=None):
    """Runs a measuring program to its end, in a process group of its own so that whatever it
    starts ends with it if it is cut short; (status, standard output, standard error)."""
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        output, errors = process.communicate(timeout=timeout)
        return process.returncode, output, errors
    except BaseException:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.communicate()
        raise
    finally:
        # Its children, if it left any behind.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
