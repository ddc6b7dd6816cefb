#!/usr/bin/env python3
"""The tree's layers, read from the includes: each folder includes only itself and the layers
below it, so data flows one way (plotter -> services -> machine -> displays -> screen, system)
and no display knows another, the machine or the services.

    includes_test.py SOURCE_DIR

Prints every include that runs the wrong way and exits 1 if there is one.
"""

import os
import re
import sys

# What each room may include, besides its own files. A display's folder is its own room.
ALLOWED = {
    "plotter": ["plotter", "platform/services"],
    "platform/services": ["platform/services", "platform/machine", "platform/displays/display.h",
                          "platform/screen", "platform/system"],
    "platform/machine": ["platform/machine", "platform/displays/display.h", "platform/screen",
                         "platform/system"],
    "platform/displays": ["platform/displays/display.h"],
    "platform/displays/none": ["platform/displays/display.h", "platform/screen",
                               "platform/system"],
    "platform/displays/terminal": ["platform/displays/display.h", "platform/screen",
                                   "platform/system"],
    "platform/displays/window": ["platform/displays/display.h", "platform/screen",
                                 "platform/system"],
    "platform/displays/web": ["platform/displays/display.h", "platform/screen",
                              "platform/system"],
    "platform/screen": [],
    "platform/system": [],
}

# The run-time's start-ups (the native program's and the web page's) set the machine up and then
# call the program: they stand above all.
ABOVE_ALL = {"platform/machine/startup.cpp", "platform/machine/page_startup.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    folder = os.path.dirname(path)
    return folder if folder in ALLOWED else None


def allowed(room, target):
    if os.path.dirname(target) == room:
        return True
    return any(target == rule or target.startswith(rule + "/") for rule in ALLOWED[room])


def main():
    source = sys.argv[1]
    wrong = []
    rooms_seen = set()
    for top in ("plotter", "platform"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source)
                room = room_of(path)
                if room is None:
                    wrong.append("%s: a file outside the known rooms" % path)
                    continue
                rooms_seen.add(room)
                if path in ABOVE_ALL:
                    continue
                with open(os.path.join(source, path), encoding="utf-8") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if match and not allowed(room, match.group(1)):
                            wrong.append("%s:%d includes %s" % (path, number, match.group(1)))
    missing = set(ALLOWED) - rooms_seen
    for room in sorted(missing):
        wrong.append("%s: no files (the rule table names a room that is gone)" % room)
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
