"""The program on the terminal display, driven through tmux as a user would: replies typed at
the prompts, the picture read back with its colours, keys, breaks and resizes. Each case runs
the program in a tmux server of its own.

    python3 -m pytest terminal_session_test.py --program PROGRAM
"""

import os
import signal
import tempfile
import time

import pytest

from harness.tmux_session import PROMPT, Session, check

pytestmark = pytest.mark.usefixtures("tmux")

RED = 0xAA0000
GREEN = 0x00AA00
WHITE = 0xFFFFFF
BLACK = 0x000000
MAGENTA_4 = 0xFF55FF
PALETTE_16 = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
}
PALETTE_4 = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}

FIRST_PROMPT = "Circle ratio (>=1: "
SECOND_PROMPT = "Pen position (>1): "
HALF_BLOCKS = {"\u2580", "\u2584"}


def colours_shown(cells):
    shown = set()
    for row in cells:
        for cell in row:
            shown |= cell.colours()
    return shown


def axis_spans(cells, colour):
    """(column, its span of rows) of the most coloured column and (row, its span of columns) of
    the most coloured row: the two axes."""
    by_column = {}
    by_row = {}
    for y, row in enumerate(cells):
        for x, cell in enumerate(row):
            if colour in cell.colours():
                by_column.setdefault(x, []).append(y)
                by_row.setdefault(y, []).append(x)
    check(by_column, "no cell shows the axes' colour %06X" % colour)
    column = max(by_column, key=lambda x: len(by_column[x]))
    row = max(by_row, key=lambda y: len(by_row[y]))
    rows = by_column[column]
    columns = by_row[row]
    return (column, max(rows) - min(rows) + 1), (row, max(columns) - min(columns) + 1)


def start_and_answer(session, first="3", second="2"):
    session.start_program()
    session.wait_for(lambda: session.text_rows()[0].lstrip().startswith(FIRST_PROMPT),
                     "the first prompt")
    session.shell(first)
    session.wait_for(lambda: any(r.lstrip().startswith(SECOND_PROMPT)
                                 for r in session.text_rows()),
                     "the second prompt")
    session.shell(second)


def wait_for_plot(session, axes=RED):
    session.wait_for(lambda: axes in colours_shown(session.cells()) and
                     not any(FIRST_PROMPT in row or SECOND_PROMPT in row
                             for row in session.text_rows()), "the axes")


def test_prompts_and_replies(program):
    with Session(program) as session:
        session.start_program()
        session.wait_for(lambda: session.text_rows()[0].startswith(FIRST_PROMPT),
                         "the first prompt")
        check(session.info("#{alternate_on}") == "1", "the program is not on the alternate screen")
        check(not any("MARKER-BEFORE-RUN" in r for r in session.text_rows()),
              "the normal screen shows through the picture")
        session.wait_for(lambda: session.cursor() == (len(FIRST_PROMPT), 0, True),
                         "the cursor shown after the first prompt")
        prompt_cells = session.cells()[0][: len(FIRST_PROMPT)]
        check(all(c.fg == WHITE and c.bg == BLACK for c in prompt_cells if c.char != " "),
              "the prompt is not white on black")

        # The terminal's own line editing: a typo, erased, then the reply.
        session.type("3.9")
        session.send("BSpace")
        session.type("5")
        session.wait_for(lambda: session.text_rows()[0].rstrip() == FIRST_PROMPT + "3.5",
                         "the typed reply echoed after the prompt")
        echo = session.cells()[0][len(FIRST_PROMPT): len(FIRST_PROMPT) + 3]
        check(all(c.fg == WHITE and c.bg == BLACK for c in echo),
              "the echo is not in the console's colours")
        session.send("Enter")
        session.wait_for(lambda: any(r.startswith(SECOND_PROMPT) for r in session.text_rows()),
                         "the second prompt at the left")
        second_row = next(y for y, r in enumerate(session.text_rows())
                          if r.startswith(SECOND_PROMPT))
        check(session.text_rows()[0].rstrip() == FIRST_PROMPT + "3.5",
              "the first reply did not stay on the screen")
        session.wait_for(lambda: session.cursor() == (len(SECOND_PROMPT), second_row, True),
                         "the cursor shown after the second prompt")

        session.shell("2")
        wait_for_plot(session)
        check(not any(SECOND_PROMPT in r for r in session.text_rows()),
              "the prompts were not cleared for the plot")
        session.wait_for(lambda: not session.cursor()[2], "the cursor hidden during the plot")
        session.type("q")
        check(session.finish_shell_checks() == 0, "a normal run did not end with status 0")


# (adapter, colours of the palette, axes, first batch, second batch)
COLOUR_CASES = [
    ("vga", PALETTE_16, RED, WHITE, GREEN),
    ("ega", PALETTE_16, RED, WHITE, GREEN),
    ("cga", PALETTE_4, WHITE, WHITE, MAGENTA_4),
]


def test_picture_colours(program):
    for adapter, palette, axes, first, second in COLOUR_CASES:
        # One batch a second, so that each batch can be seen on its own.
        with Session(program, environment={"HYPOTROCHOID_ADAPTER": adapter,
                                           "HYPOTROCHOID_SPEED": "20"}) as session:
            start_and_answer(session)
            wait_for_plot(session, axes)
            session.wait_for(lambda: first in colours_shown(session.cells()) - {axes} or
                             first == axes, "the first batch")
            cells = session.cells()
            shown = colours_shown(cells)
            check(shown <= palette, "%s: colours outside the palette: %s"
                  % (adapter, sorted("%06X" % c for c in shown - palette)))
            check(shown <= {BLACK, axes, first},
                  "%s: more than the axes and the first batch in the first second: %s"
                  % (adapter, sorted("%06X" % c for c in shown)))
            glyphs = {c.char for row in cells for c in row} - {" "}
            check(glyphs and glyphs <= HALF_BLOCKS,
                  "%s: the picture is not drawn in half blocks: %r" % (adapter, glyphs))
            session.wait_for(lambda: second in colours_shown(session.cells()),
                             "%s: the second batch in %06X" % (adapter, second))
            session.type("q")
            check(session.finish_shell_checks() == 0, "%s: status" % adapter)


def fills(columns, rows, column_span, row_span):
    """The picture takes the terminal's whole height, or is as wide as 4:3 lets it be."""
    return column_span == rows or row_span + 8.0 / 3.0 > columns


def check_four_by_three(session, what):
    columns, rows = session.size()
    (column, column_span), (row, row_span) = axis_spans(session.cells(), RED)
    # Cells are about twice as tall as wide: the picture's width in cells over twice its height.
    ratio = row_span / (2.0 * column_span)
    check(abs(ratio - 4.0 / 3.0) < 0.05, "%s: the picture is %d x %d cells, not 4:3"
          % (what, row_span, column_span))
    check(fills(columns, rows, column_span, row_span),
          "%s: the picture (%d x %d) does not fill the %d x %d terminal either way"
          % (what, row_span, column_span, columns, rows))
    check(abs(column - columns / 2.0) <= 1.5 and abs(row - rows / 2.0) <= 1.5,
          "%s: the axes cross at %d,%d, not at the centre of %d x %d"
          % (what, column, row, columns, rows))
    return column_span, row_span


def test_resize_redraws(program):
    with Session(program, columns=80, rows=24,
                 environment={"HYPOTROCHOID_SPEED": "20"}) as session:
        start_and_answer(session)
        wait_for_plot(session)
        session.wait_until_checked(lambda: check_four_by_three(session, "80 x 24"))
        for columns, rows in [(120, 40), (50, 30), (80, 24)]:
            session.resize(columns, rows)
            session.wait_for(lambda: session.size() == (columns, rows), "the new size")
            # A capture may catch a frame half written: the picture is checked until it holds.
            session.wait_until_checked(
                lambda: check_four_by_three(session, "%d x %d" % (columns, rows)))
        session.type("q")
        check(session.finish_shell_checks() == 0, "status after resizes")


def check_terminal_put_back(session, what):
    check(session.info("#{alternate_on}") == "0", "%s: still on the alternate screen" % what)
    check(session.cursor()[2], "%s: the cursor is hidden" % what)
    check(session.terminal_modes_unchanged(), "%s: stty -a differs after the run" % what)
    check(any("MARKER-BEFORE-RUN" in r for r in session.text_rows()),
          "%s: the normal screen did not come back as it was" % what)
    prompt_rows = [cells for cells, text in zip(session.cells(), session.text_rows())
                   if text.startswith(PROMPT)]
    check(all(c.fg is None and c.bg is None for c in prompt_rows[-1]),
          "%s: the shell's prompt is drawn in colours left by the program" % what)


def test_key_ends_and_reaches_the_shell(program):
    with Session(program) as session:
        start_and_answer(session)
        wait_for_plot(session)
        time.sleep(0.3)
        session.type("z")
        session.wait_for_shell()
        session.wait_for(lambda: session.last_prompt_row().rstrip() == PROMPT + "z",
                         "the key at the shell's prompt")
        check(session.finish_shell_checks() == 0, "status")
        check_terminal_put_back(session, "a key")


def test_replies_from_a_file_and_a_key_at_the_terminal(program):
    """With the replies from a file or /dev/null, the picture is still drawn in the terminal and a
    key typed there ends the plot, left for the shell; from /dev/null the replies are typed at
    the terminal."""
    for source in ("file", "null"):
        with Session(program) as session:
            if source == "file":
                with open(session.path("replies"), "w") as f:
                    f.write("3\n2\n")
                session.start_program("< %s" % session.path("replies"))
            else:
                session.start_program("< /dev/null")
                session.wait_for(lambda: session.text_rows()[0].lstrip().startswith(FIRST_PROMPT),
                                 "%s: the first prompt" % source)
                session.shell("3")
                session.wait_for(lambda: any(r.lstrip().startswith(SECOND_PROMPT)
                                             for r in session.text_rows()),
                                 "%s: the second prompt" % source)
                session.shell("2")
            wait_for_plot(session)
            time.sleep(0.3)
            session.type("z")
            session.wait_for_shell()
            session.wait_for(lambda: session.last_prompt_row().rstrip() == PROMPT + "z",
                             "%s: the key at the shell's prompt" % source)
            check(session.finish_shell_checks() == 0, "%s: status" % source)
            check_terminal_put_back(session, "replies from %s and a key" % source)


def check_shell_reads_a_line(session, what):
    """A plain shell reads the next line typed, as it does only in the terminal's line mode."""
    session.send("C-u")
    session.shell("read line; echo got=$line")
    session.wait_for(lambda: any(r.startswith(PROMPT + "read line") for r in session.text_rows()),
                     "%s: the read command" % what)
    time.sleep(0.2)
    session.shell("typed")
    session.wait_for(lambda: any(r.startswith("got=") for r in session.text_rows()),
                     "%s: the shell's read" % what)
    got = [r.rstrip() for r in session.text_rows() if r.startswith("got=")]
    check(got == ["got=typed"], "%s: the shell read %r, not the line typed" % (what, got))


# (what, when, how, status)
BREAK_CASES = [
    ("Ctrl+C during the plot", "plot", "C-c", 130),
    ("Ctrl+C at a prompt", "prompt", "C-c", 130),
    ("Ctrl+\\ during the plot", "plot", "C-\\", 131),
    ("Ctrl+\\ at a prompt", "prompt", "C-\\", 131),
    ("SIGTERM during the plot", "plot", signal.SIGTERM, 143),
    ("SIGHUP during the plot", "plot", signal.SIGHUP, 129),
    ("SIGQUIT during the plot", "plot", signal.SIGQUIT, 131),
    ("SIGTERM at a prompt", "prompt", signal.SIGTERM, 143),
]


def test_breaks_put_the_terminal_back(program):
    # Under dash, which reads its next line in whatever modes the program left.
    for what, when, how, status in BREAK_CASES:
        with Session(program, shell="dash") as session:
            if when == "plot":
                start_and_answer(session)
                wait_for_plot(session)
            else:
                session.start_program()
                session.wait_for(lambda: session.text_rows()[0].startswith(FIRST_PROMPT),
                                 "the first prompt")
            if isinstance(how, str):
                session.send(how)
            else:
                session.kill_program(how)
            check(session.finish_shell_checks() == status, "%s: status" % what)
            check_terminal_put_back(session, what)
            check_shell_reads_a_line(session, what)


def start_unseen_plot(session):
    """Starts the program on the none display with the terminal as its keyboard, and answers
    its prompts; returns once it tests for keys."""
    session.start_program()
    session.wait_for(lambda: any(FIRST_PROMPT in r for r in session.text_rows()),
                     "the first prompt")
    session.shell("3")
    session.wait_for(lambda: any(SECOND_PROMPT in r for r in session.text_rows()),
                     "the second prompt")
    session.shell("2")
    session.wait_for(session.in_key_mode, "the key tests of the plot")


def test_none_display_gives_the_terminal_back(program):
    """Unseen, the plot still has the terminal out of line mode; a break and Ctrl+Z give it
    back as it was."""
    for what, how, status in (("Ctrl+\\", "C-\\", 131), ("Ctrl+C", "C-c", 130),
                              ("SIGTERM", signal.SIGTERM, 143)):
        with Session(program, shell="dash",
                     environment={"HYPOTROCHOID_DISPLAY": "none"}) as session:
            start_unseen_plot(session)
            if isinstance(how, str):
                session.send(how)
            else:
                session.kill_program(how)
            check(session.finish_shell_checks() == status, "none display, %s: status" % what)
            check(session.terminal_modes_unchanged(),
                  "none display, %s: stty -a differs after the run" % what)
            check_shell_reads_a_line(session, "none display, %s" % what)

    with Session(program, shell="dash",
                 environment={"HYPOTROCHOID_DISPLAY": "none"}) as session:
        start_unseen_plot(session)
        prompts = session.prompt_count()
        session.send("C-z")
        session.wait_for(lambda: session.prompt_count() > prompts, "the shell after Ctrl+Z")
        session.shell("stty -a > %s" % session.path("stty-stopped"))
        session.wait_for(lambda: os.path.getsize(session.path("stty-stopped")) > 0, "stty")
        time.sleep(0.1)
        check(open(session.path("stty-stopped")).read() ==
              open(session.path("stty-before")).read(),
              "none display: the terminal's modes differ while the program is stopped")
        session.shell("fg")
        session.wait_for(session.in_key_mode, "the key tests again after fg")
        # Enter as the key: it stays unread, and dash, which cannot erase a key read ahead of
        # its line, takes it as an empty line.
        session.send("Enter")
        check(session.finish_shell_checks() == 0, "none display: status after a stop")
        check(session.terminal_modes_unchanged(), "none display: stty -a differs after fg")


# (what, signal, status)
PAUSED_BREAK_CASES = [
    ("SIGTERM", signal.SIGTERM, 143),
    ("SIGINT", signal.SIGINT, 130),
    ("SIGHUP", signal.SIGHUP, 129),
]


def test_a_paused_terminal_holds_off_no_break(program):
    """Ctrl+S pauses the terminal's output; a break still ends the program at once, and the
    terminal is put back without waiting for Ctrl+Q."""
    for what, number, status in PAUSED_BREAK_CASES:
        with Session(program, shell="dash") as session:
            start_and_answer(session)
            wait_for_plot(session)
            session.send("C-s")
            time.sleep(0.5)  # the frames the plot writes now wait on the terminal
            check(session.program_running(), "%s: the program ended on Ctrl+S" % what)
            session.kill_program(number)
            deadline = time.monotonic() + 3
            while session.program_running() and time.monotonic() < deadline:
                time.sleep(0.01)
            check(not session.program_running(),
                  "%s: the program is still there, held by the paused terminal" % what)
            check(session.finish_shell_checks() == status, "%s: status" % what)
            check_terminal_put_back(session, "%s on a paused terminal" % what)


def test_host_lines_reach_the_normal_screen(program):
    """A line the host writes while the picture is up is shown, once, after it."""
    shot = "/nonexistent-directory/shot.png"
    with Session(program, columns=120, rows=30,
                 environment={"HYPOTROCHOID_SCREENSHOT": shot}) as session:
        start_and_answer(session)
        wait_for_plot(session)
        session.type("q")
        check(session.finish_shell_checks() == 0, "status")
        lines = [r.rstrip() for r in session.text_rows() if "screenshot" in r]
        check(lines == ["hypotrochoid: cannot write screenshot %s: No such file or directory"
                        % shot], "the normal screen shows %r" % lines)
        check_terminal_put_back(session, "a screenshot that failed")


def test_resize_storm(program):
    """Resizes and SIGWINCH in a storm: the picture follows, and a key still ends the plot."""
    with Session(program, columns=80, rows=24,
                 environment={"HYPOTROCHOID_SPEED": "20"}) as session:
        start_and_answer(session)
        wait_for_plot(session)
        for _ in range(300):
            session.kill_program(signal.SIGWINCH)
        for columns, rows in [(100, 30), (61, 19), (140, 45), (33, 9)] * 3 + [(80, 24)]:
            session.resize(columns, rows)
        session.wait_for(lambda: session.size() == (80, 24), "the last size")
        session.wait_until_checked(lambda: check_four_by_three(session, "after the storm"))
        session.type("q")
        session.wait_for(lambda: not session.program_running(), "the end of the program")
        # The terminal reflowed the normal screen meanwhile, so the shell's prompt may follow
        # the command that started the program; an empty line gives it a row of its own.
        session.send("C-u")
        session.send("Enter")
        check(session.finish_shell_checks() == 0, "status after a storm of resizes")
        check_terminal_put_back(session, "a storm of resizes")


def test_fault_keeps_the_picture_until_a_key(program):
    with Session(program) as session:
        start_and_answer(session, "1", "0")  # a division by zero
        session.wait_for(lambda: any("floating-point error: divide by 0" in r
                                     for r in session.text_rows()), "the report in the picture")
        check(session.info("#{alternate_on}") == "1", "the picture was not kept")
        time.sleep(0.5)
        check(session.info("#{alternate_on}") == "1", "the picture went without a key")
        check(not session.cursor()[2], "the cursor shows over the kept picture")
        session.type("q")
        session.wait_for_shell()
        check(session.last_prompt_row().rstrip() == PROMPT.rstrip(),
              "the key that dismissed the picture reached the shell")
        check(session.finish_shell_checks() == 131, "a division by zero did not end with 131")
        rows = session.text_rows()
        marker = next(i for i, r in enumerate(rows) if "MARKER-BEFORE-RUN" in r)
        after = [r.rstrip() for r in rows[marker:]]
        check("run-time error M6103: MATH" in after and
              "- floating-point error: divide by 0" in after,
              "the report is not on the normal screen: %r" % after)
        check_terminal_put_back(session, "a fault")


def test_a_break_ends_the_held_picture(program):
    """While the picture of a fault is held, a break ends the program with its own status."""
    for what, how, status in (("SIGTERM", signal.SIGTERM, 143), ("Ctrl+C", "C-c", 130)):
        with Session(program, shell="dash") as session:
            start_and_answer(session, "1", "0")  # a division by zero
            session.wait_for(lambda: any("floating-point error: divide by 0" in r
                                         for r in session.text_rows()),
                             "the report in the picture")
            time.sleep(0.3)
            if isinstance(how, str):
                session.send(how)
            else:
                session.kill_program(how)
            check(session.finish_shell_checks() == status, "%s: status" % what)
            check_terminal_put_back(session, "%s while the picture is held" % what)
            check_shell_reads_a_line(session, "%s while the picture is held" % what)


def stop_and_continue(session, what):
    session.send("C-z")
    session.wait_for_shell()
    check(session.cursor()[2], "%s: the cursor is hidden while the program is stopped" % what)
    session.shell("stty -a > %s" % session.path("stty-stopped"))
    session.wait_for(lambda: os.path.getsize(session.path("stty-stopped")) > 0, "stty")
    time.sleep(0.1)
    check(open(session.path("stty-stopped")).read() == open(session.path("stty-before")).read(),
          "%s: the terminal's modes differ while the program is stopped" % what)
    session.shell("fg")
    session.wait_for(lambda: session.info("#{alternate_on}") == "1", "the picture back")


def test_suspend_and_continue(program):
    # Stopped at the first prompt: continued, the prompt is back with the cursor after it.
    with Session(program) as session:
        session.start_program()
        session.wait_for(lambda: session.text_rows()[0].startswith(FIRST_PROMPT),
                         "the first prompt")
        stop_and_continue(session, "at a prompt")
        session.wait_for(lambda: session.text_rows()[0].startswith(FIRST_PROMPT) and
                         session.cursor() == (len(FIRST_PROMPT), 0, True),
                         "the prompt redrawn with the cursor after it")
        session.shell("3")
        session.wait_for(lambda: any(r.startswith(SECOND_PROMPT) for r in session.text_rows()),
                         "the second prompt")
        session.shell("2")
        wait_for_plot(session)
        session.type("q")
        check(session.finish_shell_checks() == 0, "status after a stop at a prompt")
        check_terminal_put_back(session, "a stop at a prompt and fg")

    # Stopped during the plot: continued, the picture is redrawn in full.
    with Session(program) as session:
        start_and_answer(session)
        wait_for_plot(session)
        stop_and_continue(session, "during the plot")
        wait_for_plot(session)
        session.wait_until_checked(lambda: check_four_by_three(session, "after fg"))
        session.type("q")
        session.wait_for(lambda: session.info("#{alternate_on}") == "0", "the end")
        check(session.finish_shell_checks() == 0, "status after a stop")
        check_terminal_put_back(session, "a stop during the plot and fg")


# (what, settings, redirections, whether the program has a controlling terminal, the line on
# standard error)
DECLINE_CASES = [
    ("input from a file and no controlling terminal", {}, "< /dev/null", False,
     "hypotrochoid: no terminal: standard input is not a terminal, and there is no controlling "
     "terminal to read keys from"),
    ("output to a file", {}, "> {dir}/out", True,
     "hypotrochoid: no terminal: standard output is not a terminal"),
    ("output closed", {}, ">&-", True,
     "hypotrochoid: no terminal: standard output is not a terminal"),
    ("a dumb terminal", {"TERM": "dumb"}, "", True,
     "hypotrochoid: no terminal: the terminal (TERM=dumb) cannot place text or colours"),
]


def detached(program, directory):
    """The program started in a session of its own, without a controlling terminal."""
    wrapper = os.path.join(directory, "detached")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec setsid -w "%s" "$@"\n' % program)
    os.chmod(wrapper, 0o755)
    return wrapper


def test_declines_without_a_terminal(program):
    wrappers = tempfile.mkdtemp(prefix="hypotrochoid-detached-")
    for what, settings, redirections, controlled, line in DECLINE_CASES:
        run = program if controlled else detached(program, wrappers)
        with Session(run, environment=settings) as session:
            session.start_program(
                redirections.format(dir=session.directory) + " 2> %s" % session.path("err"))
            check(session.finish_shell_checks() == 0, "%s: status" % what)
            error = open(session.path("err")).read()
            check(error == line + "\n", "%s: standard error says %r" % (what, error))
            check_terminal_put_back(session, what)
