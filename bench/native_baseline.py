"""What the program's start-up and memory are weighed against: a C program that prints one line,
and a small C launcher that starts a program, times it from spawn to exit and reports its peak
resident size. Both are built with the system's C compiler into a temporary directory.

The launcher is C rather than Python because a child's peak resident size, as wait4 reports it,
is at least the size of the process that started it (the kernel counts the parent's memory that
the child shares until it runs the new program): a Python parent would hide anything below
~10 MB, the launcher's ~1 MB hides nothing the program could weigh.
"""

import contextlib
import os
import shutil
import statistics
import subprocess
import tempfile

ONE_LINE = r"""
#include <stdio.h>
int main(void) {
  puts("Mode not supported");
  return 0;
}
"""

LAUNCHER = r"""
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

/* launcher RUNS INPUT PROGRAM [ARGUMENT...]: runs PROGRAM RUNS times, its standard input from
   the file INPUT and its output thrown away; one line a run: seconds from spawn to exit, peak
   resident kB, exit status. */
int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: launcher RUNS INPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, argv[2], O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (int run = 0; run < runs; ++run) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    if (posix_spawn(&pid, argv[3], &actions, NULL, argv + 3, environ) != 0) {
      perror("posix_spawn");
      return 1;
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
      perror("wait4");
      return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = (double)(end.tv_sec - start.tv_sec) +
                           (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
    printf("%.9f %ld %d\n", seconds, usage.ru_maxrss,
           WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return 0;
}
"""


def compiler_missing():
    """Why no C program can be built here, or None."""
    return None if shutil.which("cc") else "no C compiler (cc)"


@contextlib.contextmanager
def built():
    """Builds the two C programs; yields a Baseline, and removes them afterwards."""
    with tempfile.TemporaryDirectory(prefix="hypotrochoid-bench-") as directory:
        programs = {}
        for name, source in (("one_line", ONE_LINE), ("launcher", LAUNCHER)):
            path = os.path.join(directory, name)
            with open(path + ".c", "w") as f:
                f.write(source)
            result = subprocess.run(["cc", "-O2", "-o", path, path + ".c"], capture_output=True,
                                    text=True, timeout=60)
            if result.returncode != 0:
                raise RuntimeError("cc failed on %s: %s" % (name, result.stderr.strip()))
            programs[name] = path
        yield Baseline(programs["one_line"], programs["launcher"], directory)


class Baseline:
    def __init__(self, one_line, launcher, directory):
        self.one_line = one_line
        self.launcher = launcher
        self.directory = directory

    def runs(self, program, count, env, input_path=os.devnull):
        """`count` runs of `program`: [(seconds, peak kB, status)]."""
        result = subprocess.run([self.launcher, str(count), input_path, program], env=env,
                                capture_output=True, text=True, timeout=60 + count)
        if result.returncode != 0:
            raise RuntimeError("the launcher failed: %s" % result.stderr.strip())
        runs = []
        for line in result.stdout.splitlines():
            seconds, peak, status = line.split()
            runs.append((float(seconds), int(peak), int(status)))
        return runs

    def input_file(self, name, data):
        """A file of `data` for a program's standard input."""
        path = os.path.join(self.directory, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


def median_seconds(runs):
    return statistics.median(seconds for seconds, _, _ in runs)
