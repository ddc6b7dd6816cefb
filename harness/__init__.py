"""Helpers shared by the tests and the benchmarks: what a run needs that the machine may lack,
and the policy on what to do then. The tests' pytest set-up (tests/pytest.ini) and
bench/run-benchmarks put the repository's root on Python's path."""
