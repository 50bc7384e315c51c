#!/usr/bin/env python3
"""Every C++ file of src/, tests/, bench/ and fuzz/ is as clang-format writes
it with the repository's .clang-format. Prints the files that are not, with
the command that formats them, and fails."""

import os
import shutil
import subprocess
import sys

FOLDERS = ("src", "tests", "bench", "fuzz")
EXTENSIONS = (".cpp", ".h")


def sources(root):
    for folder in FOLDERS:
        for directory, subdirs, files in os.walk(os.path.join(root, folder)):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.relpath(os.path.join(directory, name), root)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    tool = shutil.which("clang-format")
    if not tool:
        print("clang-format is not installed; scripts/setup installs it")
        return 1
    files = list(sources(root))
    unformatted = []
    # A few hundred files per call keeps the command line short.
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        run = subprocess.run([tool, "--dry-run", "-Werror", *batch], cwd=root,
                             capture_output=True, text=True)
        if run.returncode != 0:
            for line in run.stderr.splitlines():
                if ": error:" in line:
                    name = line.split(":", 1)[0]
                    if name not in unformatted:
                        unformatted.append(name)
            if not unformatted:
                print(run.stderr)
                return 1
    if unformatted:
        print("not formatted as .clang-format says:")
        for name in unformatted:
            print("  " + name)
        print("format them with: clang-format -i " + " ".join(unformatted))
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
