#!/usr/bin/env python3
"""Checks that the packages the README's "Building from source" tells a
newcomer to install are the ones CI installs (.ci/packages), in the same
order, so that a fresh Debian machine that follows the README builds and
tests as CI does.

Usage: check_package_list.py README PACKAGE_LIST
"""

import sys

SECTION = "## Building from source"


def readme_packages(readme):
    """The names after "apt-get install" in the section, continued lines joined."""
    text = readme.split(SECTION, 1)[1].split("\n## ", 1)[0]
    command = ""
    for line in text.splitlines():
        if command or "apt-get install" in line:
            command += line.strip().rstrip("\\") + " "
            if not line.rstrip().endswith("\\"):
                break
    words = command.split("apt-get install", 1)[-1].split()
    return [word for word in words if not word.startswith("-")]


def listed_packages(listing):
    return [line.strip() for line in listing.splitlines() if line.strip()]


def main():
    with open(sys.argv[1], encoding="utf-8") as readme, open(sys.argv[2], encoding="utf-8") as listing:
        shown, installed = readme_packages(readme.read()), listed_packages(listing.read())
    if not installed or shown != installed:
        print("README:       " + " ".join(shown))
        print(".ci/packages: " + " ".join(installed))
        return 1
    print(f"{len(shown)} packages, the same in both")
    return 0


if __name__ == "__main__":
    sys.exit(main())
