#!/usr/bin/env python3
"""Benchmarks of the console client: log-in burst, idle cost, HTTP GET and
script speed.

    python3 bench/run.py --build build            # the full set
    python3 bench/run.py --build build --quick    # a shorter set

--build names the CMake build directory that holds bin/velt. The figures are
printed as a table and written as markdown to bench/results.md.

Each measurement lives in a file of its own that also runs alone with the
same options: login_burst.py, idle.py, http_fetch.py, script_speed.py; what
they share is in benchlib.py.
"""

import argparse
import os
import shutil
import tempfile

import benchlib
import http_fetch
import idle
import login_burst
import script_speed

# In the order they run and are reported.
BENCHMARKS = {"burst": login_burst, "idle": idle, "http": http_fetch, "script": script_speed}


def parse_arguments():
    parser = argparse.ArgumentParser(description="Benchmarks of the console client.")
    benchlib.common_arguments(parser)
    parser.add_argument("--only", help="comma-separated subset of %s" % ", ".join(BENCHMARKS))
    parser.add_argument("--results", default=os.path.join(benchlib.BENCH_DIR, "results.md"),
                        help="markdown output file")
    for benchmark in BENCHMARKS.values():
        benchmark.add_arguments(parser)
    args = parser.parse_args()
    benchlib.configure_common(parser, args)
    for benchmark in BENCHMARKS.values():
        benchmark.configure(args)
    args.only = set(args.only.split(",")) if args.only else set(BENCHMARKS)
    unknown = args.only - set(BENCHMARKS)
    if unknown:
        parser.error("unknown benchmark %s" % ", ".join(sorted(unknown)))
    return args


def main():
    args = parse_arguments()
    if args.only & {"burst", "idle"}:
        benchlib.require_velt(args)
    sections, failures = [], []
    workdir = tempfile.mkdtemp(prefix="velt-bench-")
    try:
        for name, benchmark in BENCHMARKS.items():
            if name in args.only:
                figures, missed = benchmark.measure(args, workdir)
                sections += benchmark.report(args, figures)
                failures += missed
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    text = "\n".join(benchlib.report_header(args) + sections + benchlib.report_failures(failures))
    benchlib.finish(args, text, args.results)


if __name__ == "__main__":
    main()
