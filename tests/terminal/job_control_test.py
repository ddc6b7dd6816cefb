"""Job control and the other signals, driven through a real shell in tmux: a stopped run that
is sent a signal ends when the shell continues it; a run continued in the background leaves the
terminal to the shell until it is in the foreground again; SIGTTIN and SIGTTOU stop it as
Ctrl+Z does; every signal that ends it gives the terminal back first; and what the program wrote
on standard error while the picture was up stays on the normal screen after it.

    python3 -m pytest job_control_test.py --program PROGRAM
"""

import os
import signal
import time

import pytest

from harness.tmux_session import PROMPT, Session, TestFailure, check
from terminal_session_test import (
    check_shell_reads_a_line, check_terminal_put_back, start_and_answer, wait_for_plot)

# Under emulation qemu, not the program, is the job that the shell stops and continues and that
# the signals reach first.
pytestmark = [pytest.mark.usefixtures("tmux"), pytest.mark.emulator_bound]


def process_state(session):
    """The program's state as the system shows it: R, S, T (stopped)..."""
    with open("/proc/%d/stat" % session.program_pid()) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def shell_modes_as_before(session, what):
    """The terminal's modes, as the shell that has it now reads them, are those of the start."""
    path = session.path("stty-now")
    if os.path.exists(path):
        os.remove(path)
    session.shell("stty -a > %s" % path)
    session.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, "stty")
    time.sleep(0.1)
    check(open(path).read() == open(session.path("stty-before")).read(),
          "%s: the terminal's modes are not the shell's" % what)


def ended(session):
    """Gone, or a zombie that the shell has yet to reap: bash may reap a job it killed while
    stopped only at its next prompt."""
    try:
        return not session.program_running() or process_state(session) == "Z"
    except FileNotFoundError:
        return True


def wait_until_gone(session, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not ended(session) and time.monotonic() < deadline:
        time.sleep(0.02)
    if not ended(session):
        raise TestFailure("%s: the program is still there, in state %s; the pane shows:\n%s"
                          % (what, process_state(session), "\n".join(session.text_rows())))


def stop_with(session, how):
    prompts = session.prompt_count()
    if isinstance(how, str):
        session.send(how)
    else:
        session.kill_program(how)
    session.wait_for(lambda: session.info("#{alternate_on}") == "0" and
                     session.prompt_count() > prompts, "the shell after the stop")
    session.wait_for(lambda: process_state(session) == "T", "the program stopped")


def test_a_stopped_job_ends_on_a_signal(program):
    """Ctrl+Z, then `kill %1`: the shell sends SIGTERM and continues the job in the background,
    where it ends, without taking the terminal again."""
    for when in ("plot", "prompt"):
        # bash: it continues a stopped job it sends SIGTERM to, as a user expects of `kill`.
        with Session(program) as session:
            if when == "plot":
                start_and_answer(session)
                wait_for_plot(session)
            else:
                session.start_program()
                session.wait_for(lambda: session.text_rows()[0].startswith("Circle ratio"),
                                 "the first prompt")
            stop_with(session, "C-z")
            prompts = session.prompt_count()
            session.shell("kill %1")
            session.wait_for(lambda: session.prompt_count() > prompts, "the shell after kill")
            wait_until_gone(session, "at the %s, Ctrl+Z then kill %%1" % when)
            check(session.info("#{alternate_on}") == "0",
                  "at the %s: the picture came back" % when)
            check_shell_reads_a_line(session, "at the %s, after kill %%1" % when)


def test_continued_in_the_background_it_leaves_the_terminal_alone(program):
    # bash: its `fg` of a running job sends no SIGCONT, so the program must find out itself.
    with Session(program) as session:
        start_and_answer(session)
        wait_for_plot(session)
        stop_with(session, "C-z")
        session.shell("bg")
        time.sleep(0.5)
        check(process_state(session) != "T",
              "continued in the background, the program stopped again")
        # Had it tried to take the terminal's modes, SIGTTOU would have stopped it again.
        check(session.info("#{alternate_on}") == "0",
              "continued in the background, the program took the screen")
        check_shell_reads_a_line(session, "in the background")
        # Brought to the foreground of a running job, without SIGCONT: the program finds the
        # terminal its own again.
        session.send("C-u")
        session.shell("fg")
        wait_for_plot(session)
        session.wait_for(lambda: session.in_key_mode(), "the key tests in the foreground")
        session.type("q")
        check(session.finish_shell_checks() == 0, "status after bg and fg")
        check_terminal_put_back(session, "bg and fg")


def test_started_in_the_background_it_waits_for_the_foreground(program):
    """Started with `&`, it stops before drawing over the shell's screen, as a program that
    changes the terminal does; `fg` shows its first prompt."""
    with Session(program, shell="dash") as session:
        session.start_program("&")
        session.wait_for(lambda: process_state(session) == "T", "the program stopped")
        check(session.info("#{alternate_on}") == "0", "in the background, the picture is up")
        check(not any("Circle ratio" in r for r in session.text_rows()),
              "in the background, the prompt is drawn over the shell's screen")
        session.shell("fg")
        session.wait_for(lambda: session.text_rows()[0].startswith("Circle ratio"),
                         "the first prompt after fg")
        session.shell("3")
        session.wait_for(lambda: any(r.startswith("Pen position") for r in session.text_rows()),
                         "the second prompt")
        session.shell("2")
        wait_for_plot(session)
        session.wait_for(lambda: session.in_key_mode(), "the key tests")
        session.send("Enter")
        check(session.finish_shell_checks() == 0, "status after fg")
        check_terminal_put_back(session, "started in the background")


def test_terminal_signals_stop_it_as_ctrl_z_does(program):
    for number in (signal.SIGTTIN, signal.SIGTTOU):
        what = signal.Signals(number).name
        with Session(program, shell="dash") as session:
            start_and_answer(session)
            wait_for_plot(session)
            stop_with(session, number)
            check(session.cursor()[2], "%s: the cursor is hidden while stopped" % what)
            shell_modes_as_before(session, "%s: stopped" % what)
            session.shell("fg")
            wait_for_plot(session)
            session.wait_for(lambda: session.in_key_mode(), "%s: the key tests after fg" % what)
            # Enter as the key: dash cannot erase a key read ahead of its line.
            session.send("Enter")
            check(session.finish_shell_checks() == 0, "%s: status after fg" % what)
            check_terminal_put_back(session, "%s and fg" % what)


# Signals whose default action ends the program, besides the breaks.
ENDING_SIGNALS = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                  signal.SIGPROF, signal.SIGXCPU, signal.SIGABRT,
                  signal.SIGRTMIN + 3]


def test_ending_signals_give_the_terminal_back(program):
    for number in ENDING_SIGNALS:
        what = "signal %d" % number
        with Session(program, shell="dash") as session:
            start_and_answer(session)
            wait_for_plot(session)
            session.kill_program(number)
            check(session.finish_shell_checks() == 128 + number, "%s: status" % what)
            check_terminal_put_back(session, what)
            check_shell_reads_a_line(session, what)


def test_error_lines_stay_on_the_normal_screen(program):
    """Lost angles: their reports are drawn in the picture and, once it has gone, the last
    screenful of them is on the normal screen."""
    with Session(program) as session:
        start_and_answer(session, "1e9", "3")
        session.wait_for(lambda: any("TLOSS" in r for r in session.text_rows()),
                         "the reports in the picture")
        time.sleep(0.3)
        session.type("q")
        # The reports fill the normal screen: the earlier prompts are above it.
        session.wait_for(lambda: session.info("#{alternate_on}") == "0" and
                         not session.program_running(), "the end of the program")
        session.send("C-u")
        session.shell("echo status=$?")
        session.wait_for(lambda: session.status() is not None, "the program's status")
        check(session.status() == 0, "status %s" % session.status())
        rows = [r.rstrip() for r in session.text_rows()]
        last_prompt = max(i for i, r in enumerate(rows) if r.startswith(PROMPT + "echo status"))
        reports = rows[:last_prompt]
        check(len(reports) >= 10 and
              set(reports) == {"cos: TLOSS error", "sin: TLOSS error"},
              "the normal screen shows %r" % rows)
        check(session.cursor()[2], "the cursor is hidden after the run")
