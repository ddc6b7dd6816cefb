"""The one runner of the Python test scripts' cases. A script's cases are its functions whose
names start with the script's prefix (test_ unless it says otherwise), in the order they are
written: a case is written once, and the build asks the script for the list.

    SCRIPT --list                     the cases' names, one a line
    SCRIPT --program PATH [CASE...]   runs the cases named, or every case

Exit status: 0 when every case run passed; 1 when one failed; 77 (skipped) when the machine
lacks a tool the cases need, unless HYPOTROCHOID_REQUIRE_DESKTOP_TESTS=1 makes that a failure;
2 for a command line it does not understand.
"""

import argparse
import os
import sys
import traceback

SKIP_STATUS = 77


class Skip(Exception):
    """What the cases need cannot be had here, and no one requires it."""


def require(missing):
    """Nothing happens when `missing` (why the cases cannot run here) is None; otherwise they are
    skipped, or fail when the run insists on the desktop tests."""
    if missing is None:
        return
    if os.environ.get("HYPOTROCHOID_REQUIRE_DESKTOP_TESTS") == "1":
        raise RuntimeError("%s (HYPOTROCHOID_REQUIRE_DESKTOP_TESTS=1)" % missing)
    raise Skip(missing)


def call_with_program(case, program):
    case(program)


class CaseRunner:
    """`namespace`: the script's globals(), read when the cases are wanted, so that every case
    defined by then is one. `fixture(case, program)` runs a case in what it needs (a desktop,
    say). `missing()` says why the cases cannot run here, or None."""

    def __init__(self, namespace, prefix="test_", fixture=call_with_program, missing=None):
        self.namespace = namespace
        self.prefix = prefix
        self.fixture = fixture
        self.missing = missing or (lambda: None)

    def cases(self):
        # The script's own functions: not those it imported from another script.
        module = self.namespace.get("__name__")
        return {name[len(self.prefix):]: value for name, value in self.namespace.items()
                if name.startswith(self.prefix) and callable(value)
                and getattr(value, "__module__", None) == module}

    def parser(self, description=None):
        """The runner's command line, to which a script may add options of its own."""
        parser = argparse.ArgumentParser(description=description,
                                         formatter_class=argparse.RawDescriptionHelpFormatter)
        parser.add_argument("--list", action="store_true", help="print the cases' names")
        parser.add_argument("--program", help="the program under test")
        parser.add_argument("case", nargs="*", help="the cases to run (default: every case)")
        return parser

    def main(self, argv=None):
        parser = self.parser(self.namespace.get("__doc__"))
        return self.run(parser.parse_args(argv), parser)

    def run(self, arguments, parser):
        cases = self.cases()
        if arguments.list:
            print("\n".join(cases))
            return 0
        unknown = [name for name in arguments.case if name not in cases]
        if unknown or not arguments.program:
            parser.error("give --program and cases among: %s" % " ".join(cases) if not unknown
                         else "no case %s; --list names them" % ", ".join(unknown))
        try:
            require(self.missing())
        except Skip as skip:
            print("skipped: %s" % skip)
            return SKIP_STATUS
        except RuntimeError as error:
            print("FAILED: %s" % error)
            return 1
        failed = []
        for name in arguments.case or list(cases):
            try:
                self.fixture(cases[name], arguments.program)
            except Skip as skip:
                print("skipped: %s: %s" % (name, skip))
                return SKIP_STATUS
            except Exception:  # noqa: BLE001 -- every failure is reported, the rest still run
                traceback.print_exc(file=sys.stdout)
                print("FAILED: %s" % name)
                failed.append(name)
            else:
                print("passed: %s" % name)
            sys.stdout.flush()
        return 1 if failed else 0
