"""Every test's name reads the same after every build and says what it checks: no value printed
into it (googletest's dumps of a case hold its bytes, pointers included), no table whose cases
are known only by their index, none longer than a line.

    python3 -m pytest test_names_test.py --ctest CTEST --build-dir BUILD_DIR
"""

import collections
import re
import subprocess

LONGEST = 120


def unreadable(names):
    problems = []
    by_table = collections.defaultdict(list)
    for name in names:
        if re.search(r"GetParam|TypeParam|-byte object", name):
            problems.append("a value printed into it: " + name)
        elif len(name) > LONGEST:
            problems.append("%d characters: %s" % (len(name), name))
        table, _, case = name.rpartition("/")
        if table:
            by_table[table].append(case)
    for table, cases in by_table.items():
        if sorted(cases) == sorted(str(index) for index in range(len(cases))):
            problems.append("cases known by their index (give the table a name generator): "
                            "%s/0..%d" % (table, len(cases) - 1))
    return problems


def test_every_name_is_stable_and_readable(option):
    build = option("--build-dir")
    listing = subprocess.run([option("--ctest"), "--test-dir", build, "-N"], capture_output=True,
                             text=True, check=True).stdout
    names = re.findall(r"^\s*Test\s+#\d+: (.+)$", listing, re.M)
    assert names, "ctest -N in %s lists no tests" % build
    problems = unreadable(names)
    assert not problems, "\n".join(problems)
