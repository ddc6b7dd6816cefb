"""The tests' pytest set-up: the program under test (--program), a skip that fails where the run
requires the tests it skips (harness/skips.py), status 77 for ctest when every case run was
skipped, and the list of cases that the build registers (--list-cases)."""

import pytest

from harness import skips

# The marks that become ctest labels.
LABELS = ("desktop", "emulator_bound")


# What the tests are given on their command line, for every script alike (an option is declared
# once for the whole run).
OPTIONS = {
    "--program": "the program under test",
    "--mode-14-program": "the program that plots in mode 14 (the whole-screen tests)",
    "--artifacts": "where a failing whole-screen case leaves its pictures",
    "--site": "the static folder that scripts/build-web makes",
    "--native": "the native program built with the software arithmetic (the page's tests)",
    "--canonical-png": "docs/canonical-png",
    "--source-dir": "the repository",
    "--build-dir": "the build",
    "--cmake": "the cmake that installs the build",
    "--ctest": "the ctest that lists the build's tests",
    "--appstreamcli": "AppStream's validator",
    "--screenshots-url": "where the metadata's screenshots are published",
}


def pytest_addoption(parser):
    for name, what in OPTIONS.items():
        parser.addoption(name, help=what)
    parser.addoption("--list-cases", metavar="FILE",
                     help="with --collect-only: write the cases for the build to FILE")


@pytest.fixture(scope="session")
def option(request):
    """The value of one of OPTIONS, which the test's command line must give."""
    def value(name):
        given = request.config.getoption(name)
        if not given:
            raise pytest.UsageError("give %s: %s" % (name, OPTIONS[name]))
        return given
    return value


@pytest.fixture
def program(option):
    return option("--program")


def case_name(item):
    """The case's name in ctest: its function's, without the prefix, and a table's row after a
    slash (function/row), as googletest names its tables' cases."""
    name = item.name.replace("[", "/").rstrip("]")
    for prefix in ("test_", "case_"):
        if name.startswith(prefix):
            return name[len(prefix):]
    return name


def pytest_collection_finish(session):
    target = session.config.getoption("--list-cases")
    if not target:
        return
    with open(target, "w") as listing:
        for item in session.items:
            labels = [label for label in LABELS if item.get_closest_marker(label)]
            processors = item.get_closest_marker("processors")
            listing.write("%s|%s|%s|%d\n" % (case_name(item), item.name, ",".join(labels),
                                             processors.args[0] if processors else 1))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    variable = skips.WEB if item.get_closest_marker("web") else skips.DESKTOP
    if report.skipped and skips.required(variable) and not hasattr(report, "wasxfail"):
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else report.longrepr
        report.outcome = "failed"
        report.longrepr = "%s (%s=1)" % (reason, variable)


class Outcomes:
    def __init__(self):
        self.ran = 0
        self.skipped = 0

    def pytest_runtest_logreport(self, report):
        if report.skipped:
            self.skipped += 1
        elif report.when == "call":
            self.ran += 1


def pytest_configure(config):
    config.pluginmanager.register(Outcomes(), "hypotrochoid_outcomes")


def pytest_sessionfinish(session, exitstatus):
    outcomes = session.config.pluginmanager.get_plugin("hypotrochoid_outcomes")
    if exitstatus == 0 and outcomes.skipped and not outcomes.ran:
        session.exitstatus = skips.SKIP_STATUS
