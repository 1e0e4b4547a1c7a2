#!/usr/bin/env python3
"""Checks the names CTest registers in a build tree: each one is made of
letters, digits, '_', '.' and '/' only, so that it is the same in every build
and `ctest -R '^NAME$'` or `--rerun-failed` finds it again; no case is named
after its parameter's bytes or by its bare index; no two cases share a name.

Usage: check_test_names.py CTEST BUILD_DIR
"""

import re
import subprocess
import sys

REGISTERED = re.compile(r"^\s*Test\s+#\d+: (.*)$")
READABLE = re.compile(r"^[A-Za-z0-9_./]+$")
BY_INDEX = re.compile(r"/\d+$")


def registered_names(ctest, build_dir):
    listing = subprocess.run([ctest, "-N"], cwd=build_dir, capture_output=True, text=True, check=True)
    return [m.group(1) for m in map(REGISTERED.match, listing.stdout.splitlines()) if m]


def problems(names):
    seen = set()
    for name in names:
        if not READABLE.match(name):
            yield "not a plain name: " + name
        elif BY_INDEX.search(name):
            yield "named by its index, not its row: " + name
        if name in seen:
            yield "registered twice: " + name
        seen.add(name)


def main():
    ctest, build_dir = sys.argv[1:3]
    names = registered_names(ctest, build_dir)
    found = list(problems(names))
    for problem in found:
        print(problem)
    print(f"{len(names)} names checked, {len(found)} problems")
    return 1 if found or not names else 0


if __name__ == "__main__":
    sys.exit(main())
