#!/usr/bin/env python3
"""The headless libraries compile without Qt Widgets: for every source of the
named targets, the compile command the build used has neither the Qt
Widgets nor the Qt Print Support include folder or define, and the source
names no header of theirs by its folder (<QtWidgets/...>), which the Qt
include root would still find.

Usage: check_headless.py compile_commands.json TARGET...
"""

import json
import os
import re
import shlex
import sys

WIDGET_MODULES = ("QtWidgets", "QtPrintSupport")
WIDGET_DEFINES = ("QT_WIDGETS_LIB", "QT_PRINTSUPPORT_LIB")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](Qt\w+)/')


def problems_of(entry):
    found = []
    args = shlex.split(entry["command"])
    for i, arg in enumerate(args):
        path = None
        if arg in ("-I", "-isystem", "-iquote") and i + 1 < len(args):
            path = args[i + 1]
        elif arg.startswith("-I"):
            path = arg[2:]
        if path and os.path.basename(os.path.normpath(path)) in WIDGET_MODULES:
            found.append("include folder " + path)
        if arg.startswith("-D") and arg[2:].split("=")[0] in WIDGET_DEFINES:
            found.append("define " + arg[2:])
    source = entry["file"]
    if os.path.isfile(source):
        with open(source, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in WIDGET_MODULES:
                    found.append(f"line {number} includes {line.strip()}")
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        commands = json.load(f)
    failed = False
    for target in sys.argv[2:]:
        marker = f"/CMakeFiles/{target}.dir/"
        entries = [e for e in commands if marker in e["command"]]
        if not entries:
            print(f"{target}: no compile commands found")
            failed = True
            continue
        for entry in entries:
            for problem in problems_of(entry):
                print(f"{target}: {entry['file']}: {problem}")
                failed = True
        print(f"{target}: {len(entries)} sources checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
