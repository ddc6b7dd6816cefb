"""Measures, and only reports, how many bytes a second the terminal display writes during the
plot, at the default pace and flat out, from the repository's root:
`python3 -m harness.output_rate PROGRAM [SECONDS]`."""

import os
import sys
import time

from harness.tmux_session import Session, skip_or_fail_without_tmux

FIRST_PROMPT = "Circle ratio (>=1: "


def measure(program, speed, seconds, replies, size):
    environment = {"HYPOTROCHOID_SPEED": speed} if speed else {}
    with Session(program, columns=size[0], rows=size[1], environment=environment) as session:
        session.start_program()
        session.wait_for(lambda: session.text_rows()[0].lstrip().startswith(FIRST_PROMPT),
                         "the first prompt")
        session.shell(replies[0])
        session.wait_for(lambda: any("Pen position" in r for r in session.text_rows()),
                         "the second prompt")
        log = session.path("output")
        session.tmux("pipe-pane", "-o", "-t", "main", "cat > %s" % log)
        time.sleep(0.2)
        session.shell(replies[1])
        start = time.monotonic()
        time.sleep(seconds)
        written = os.path.getsize(log)
        elapsed = time.monotonic() - start
        session.type("q")
        session.wait_for_shell()
        return written / elapsed


def main(argv):
    skip_or_fail_without_tmux()
    program = argv[1]
    seconds = float(argv[2]) if len(argv) > 2 else 5.0
    for size in [(80, 24), (200, 60)]:
        for replies in [("3", "2"), ("7.3", "4.1")]:
            for speed in [None, "max"]:
                rate = measure(program, speed, seconds, replies, size)
                print("%3dx%-3d replies %-4s %-4s speed %-8s %10.0f bytes/s"
                      % (size[0], size[1], replies[0], replies[1], speed or "default", rate))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
