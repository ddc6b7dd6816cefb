#!/usr/bin/env python3
"""What the build's layers cannot see, read from the includes. The build keeps each layer from
including the layers above it (tests/layout/CMakeLists.txt shows it does); this checks the rest:

- every source folder belongs to a layer, so no file escapes the build's rule;
- the program's routines include only the services they call, not the parts behind them;
- no display knows another: a display's folder includes only itself, the display interface and
  the layers below;
- the floating-point models include only their own folder, nothing of the services around them;
- no two files include each other, directly or through others.

    python3 -m pytest includes_test.py --source-dir SOURCE_DIR

Fails naming every include that breaks a rule.
"""

import os
import re

LAYERS = ["plotter", "platform/services", "platform/machine", "platform/displays",
          "platform/screen", "platform/system"]

# Folders held to a narrower rule than their layer's: what they may include besides themselves.
NARROWER = {
    "plotter": ["platform/services"],
    "platform/services/fpu": [],
    "platform/displays/none": ["platform/displays/display.h", "platform/screen",
                               "platform/system"],
    "platform/displays/terminal": ["platform/displays/display.h", "platform/screen",
                                   "platform/system"],
    "platform/displays/window": ["platform/displays/display.h", "platform/screen",
                                 "platform/system"],
    # The program's loader of the window module knows the module by its entry alone.
    "platform/displays/window_loader": ["platform/displays/display.h",
                                        "platform/displays/window/window_module.h",
                                        "platform/screen", "platform/system"],
    "platform/displays/web": ["platform/displays/display.h", "platform/screen",
                              "platform/system"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for layer in LAYERS:
        if path.startswith(layer + "/"):
            return layer
    return None


def narrower_rule_of(path):
    folder = os.path.dirname(path)
    while folder:
        if folder in NARROWER:
            return folder
        folder = os.path.dirname(folder)
    return None


def within(target, rule):
    return target == rule or target.startswith(rule + "/")


def find_cycles(includes):
    """Every include that closes a cycle, found by a depth-first walk."""
    closing = []
    state = {}  # 1: on the walk's path, 2: done

    def walk(path, trail):
        state[path] = 1
        for target in includes.get(path, []):
            if state.get(target) == 1:
                cycle = trail[trail.index(target):] + [path, target]
                closing.append(" -> ".join(cycle))
            elif target not in state:
                walk(target, trail + [path])
        state[path] = 2

    for path in sorted(includes):
        if path not in state:
            walk(path, [])
    return closing


def test_includes_run_one_way(option):
    source = option("--source-dir")
    wrong = []
    includes = {}
    for top in ("plotter", "platform"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source)
                if layer_of(path) is None:
                    wrong.append("%s: in no layer of the build" % path)
                    continue
                rule = narrower_rule_of(path)
                with open(os.path.join(source, path), encoding="utf-8") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        includes.setdefault(path, []).append(target)
                        if rule is not None and not within(target, rule) and not any(
                                within(target, allowed) for allowed in NARROWER[rule]):
                            wrong.append("%s:%d includes %s" % (path, number, target))
    for cycle in find_cycles(includes):
        wrong.append("files include each other: " + cycle)
    assert not wrong, "\n".join(wrong)
