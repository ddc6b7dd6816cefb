"""The Python tests' set-up itself (tests/conftest.py), run on small scripts of cases: a skip
fails where the tests it skips are required, ctest hears 77 when every case was skipped, and
the build's listing carries each case's labels and processors.

    python3 -m pytest test_framework_test.py
"""

import os
import subprocess
import sys
import tempfile

import pytest

TESTS = os.path.dirname(os.path.abspath(__file__))

CASES = '''
import pytest

def test_passes():
    pass

def test_skips():
    pytest.skip("no such tool here")

@pytest.mark.web
def test_skips_the_page():
    pytest.skip("no browser here")

def test_fails():
    assert False

@pytest.mark.desktop
@pytest.mark.emulator_bound
@pytest.mark.processors(3)
def case_marked():
    pass
'''


def run(*arguments, required=()):
    """Runs pytest on the script of CASES with the tests' set-up; its status and output."""
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith("HYPOTROCHOID_REQUIRE_")}
    environment.update({name: "1" for name in required})
    environment["PYTHONPATH"] = os.pathsep.join([TESTS, os.path.dirname(TESTS)])
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "cases_test.py")
        with open(script, "w") as file:
            file.write(CASES)
        done = subprocess.run(
            [sys.executable, "-m", "pytest", "-c", os.path.join(TESTS, "pytest.ini"),
             "--rootdir", folder, "-p", "conftest", "-q",
             *[argument.replace("SCRIPT", script).replace("FOLDER", folder)
               for argument in arguments]],
            capture_output=True, text=True, env=environment, cwd=folder)
        listing = os.path.join(folder, "cases")
        listed = open(listing).read() if os.path.exists(listing) else None
    return done.returncode, done.stdout + done.stderr, listed


@pytest.mark.parametrize("cases, required, status", [
    (["test_passes"], [], 0),
    (["test_fails"], [], 1),
    (["test_skips"], [], 77),
    (["test_skips"], ["HYPOTROCHOID_REQUIRE_DESKTOP_TESTS"], 1),
    (["test_skips_the_page"], ["HYPOTROCHOID_REQUIRE_DESKTOP_TESTS"], 77),
    (["test_skips_the_page"], ["HYPOTROCHOID_REQUIRE_WEB_TESTS"], 1),
    (["test_skips"], ["HYPOTROCHOID_REQUIRE_WEB_TESTS"], 77),
    (["test_passes", "test_skips"], [], 0),
    (["test_passes", "test_skips"], ["HYPOTROCHOID_REQUIRE_DESKTOP_TESTS"], 1),
], ids=["passing", "failing", "skipped", "skipped_where_required",
        "page_skipped_where_the_desktop_is_required", "page_skipped_where_required",
        "skipped_where_only_the_page_is_required", "one_skipped_among_passing",
        "one_skipped_among_passing_where_required"])
def test_status(cases, required, status):
    got, output, _ = run(*["SCRIPT::" + case for case in cases], required=required)
    assert got == status, output


def test_a_skip_that_fails_says_why():
    _, output, _ = run("SCRIPT::test_skips", required=["HYPOTROCHOID_REQUIRE_DESKTOP_TESTS"])
    assert "no such tool here (HYPOTROCHOID_REQUIRE_DESKTOP_TESTS=1)" in output


def test_the_listing_names_each_case_with_its_labels_and_processors():
    status, output, listed = run("--collect-only", "--list-cases=FOLDER/cases", "SCRIPT")
    assert status == 0, output
    assert listed.splitlines() == [
        "passes|test_passes||1",
        "skips|test_skips||1",
        "skips_the_page|test_skips_the_page||1",
        "fails|test_fails||1",
        "marked|case_marked|desktop,emulator_bound|3",
    ]
