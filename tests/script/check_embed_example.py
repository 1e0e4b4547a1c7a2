#!/usr/bin/env python3
"""Installs the build into a temporary prefix, builds examples/embed against
the installed header and library through pkg-config alone, as a program
outside this tree would be built, and runs it.

    check_embed_example.py BUILD_DIR SOURCE_DIR CXX [FLAG...]
"""
import glob
import os
import subprocess
import sys
import tempfile

EXPECTED = ("HELLO ADA! HELLO ADA! (2 shouts)\n"
            "bob said 2 words, the last there\n"
            "limit * 2 = 6\n"
            "caught at line 2: Error Expecting 'nothing' to be a function at (line: 2, col: 10)\n")


def main():
    build, source, compiler = sys.argv[1:4]
    flags = sys.argv[4:]
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        found = glob.glob(os.path.join(prefix, "**", "pkgconfig", "veltscript.pc"), recursive=True)
        if len(found) != 1:
            print("installed pkg-config files: %s" % found)
            return 1
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(found[0]))
        env.pop("PKG_CONFIG_LIBDIR", None)
        pkg = lambda *what: subprocess.run(["pkg-config", *what, "veltscript"], env=env, check=True,
                                           capture_output=True, text=True).stdout.split()
        libdir = pkg("--variable=libdir")[0]
        soname = subprocess.run(["readelf", "-d", os.path.join(libdir, "libveltscript.so")], check=True,
                                capture_output=True, text=True).stdout
        if "[libveltscript.so.1]" not in soname:
            print("no SONAME libveltscript.so.1 in:\n" + soname)
            return 1
        program = os.path.join(prefix, "embed")
        subprocess.run([compiler, "-std=c++17", *flags, os.path.join(source, "examples", "embed", "embed.cpp"),
                        *pkg("--cflags", "--libs"), "-Wl,-rpath," + libdir, "-o", program], check=True)
        output = subprocess.run([program], check=True, capture_output=True, text=True).stdout
        if output != EXPECTED:
            print("the example printed:\n%s\nexpected:\n%s" % (output, EXPECTED))
            return 1
        print("examples/embed builds against the installed library and runs")
        return 0


if __name__ == "__main__":
    sys.exit(main())
