#!/usr/bin/env python3
"""Fails when an include points from a lower layer to a higher one, or when
the engine's units include each other in a cycle.

Layers, bottom up: platform; then the report library's folders core, printer,
model, engine and barcode (side by side), output, designer; then app. A file
may include its own folder, its siblings and anything below.

Inside report/engine a unit (a header and its source file of one name, or a
source file alone) may include the headers of other units only where that
makes no cycle: a unit that reaches itself through the includes of others
cannot be read, built or changed on its own.
"""
import pathlib
import re
import sys

RANK = {
    "platform": 0,
    "report/core": 1,
    "report/printer": 2,
    "report/model": 3,
    "report/engine": 4,
    "report/barcode": 4,
    "report/output": 5,
    "report/designer": 6,
    "app": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ACYCLIC = ["report/engine"]


def layer(path):
    for name in sorted(RANK, key=len, reverse=True):
        if path == name or path.startswith(name + "/"):
            return name
    return None


def sources(root):
    for file in sorted(root.rglob("*")):
        if file.suffix in (".h", ".cpp"):
            yield file, INCLUDE.findall(file.read_text(encoding="utf-8"))


def upward_includes(root):
    problems = []
    for file, targets in sources(root):
        own = layer(file.relative_to(root).as_posix())
        if own is None:
            continue
        for target in targets:
            other = layer(target)
            if other is not None and RANK[other] > RANK[own]:
                problems.append(f"{file.relative_to(root)} ({own}) includes {target} ({other})")
    return problems


def unit_graph(root, folder):
    """Units of the folder by name, each with the units whose headers it includes."""
    graph = {}
    for file, targets in sources(root / folder):
        unit = graph.setdefault(file.stem, set())
        for target in targets:
            path = pathlib.PurePosixPath(target)
            if path.parent.as_posix() == folder and path.stem != file.stem:
                unit.add(path.stem)
    return graph


def cycles(graph):
    """The groups of two or more units that reach each other (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def include_cycles(root):
    problems = []
    for folder in ACYCLIC:
        for group in cycles(unit_graph(root, folder)):
            problems.append(f"{folder}: include cycle among {', '.join(group)}")
    return problems


def main(src):
    root = pathlib.Path(src)
    problems = upward_includes(root) + include_cycles(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
