#!/usr/bin/env python3
"""Script speed: the interpreter on workloads a bot writer recognises,
beside mujs and duktape.

    python3 bench/script_speed.py --build build
    python3 bench/script_speed.py --build build --workloads recursion,arrays --repeat 5

Each workload in bench/scripts/ is a script in the common subset of the
languages (every call passes exactly the declared arguments, no `x++` whose
value is used, integers that stay in 32 bits, no integer division) that ends
with report(checksum). A short prelude per engine defines report() and
inherit() (a new object whose prototype is the given one). velt runs it in
plain mode (`loadjs` on a pipe); mujs and duk, when installed, run the same
file from the outside, as timing peers. Net time is the median wall time of
the runs minus the median of the same engine running an empty workload
(start-up, and for velt the typed commands). Peak memory is the process's
maximum resident set. Every engine must print the same checksum.

The figures of the code before the interpreter was made faster are kept in
bench/scripts/baseline.json (--save-baseline writes it) and shown beside
today's; the memory target is measured against them.
"""

import argparse
import json
import math
import os
import shutil
import statistics
import subprocess
import sys

from benchlib import BENCH_DIR, BenchError, end_process, git_state, log, run_alone, verdict, velt_program

SCRIPTS_DIR = os.path.join(BENCH_DIR, "scripts")
BASELINE = os.path.join(SCRIPTS_DIR, "baseline.json")
WORKLOADS = ["recursion", "arrays", "objects", "strings", "json", "hooks", "numeric", "calls", "dispatch", "wordcount",
             "jsonround", "wordsplit", "lowertrim", "sortscores", "mapfilter", "buildstring",
             "switch", "breakloop", "tryrare", "tryoften", "closures", "forin"]
# Regular expressions: chat lines against a dozen patterns, a global
# replace over a page of text, chat lines split on /\s+/.
WORKLOADS += ["regexmatch", "regexreplace", "regexsplit"]

TARGET_GEOMEAN_RATIO = 0.8
TARGET_WORST_RATIO = 1.5
TARGET_PEAK_FACTOR = 2.0

# inherit(p): velt follows a member named "prototype"; the others have
# Object.create. report(x): the only output a workload makes.
PRELUDES = {
    "velt": 'function report(x) { sayConsole("checksum " + x); }\n'
            'function inherit(p) { var o = {}; o.prototype = p; return o; }\n',
    "peer": 'function report(x) { print("checksum " + x); }\n'
            'function inherit(p) { return Object.create(p); }\n',
}
EMPTY_WORKLOAD = "report(0);\n"
# The velt of --before-build, run beside today's.
BEFORE = "velt-before"
PEERS = ["mujs", "duk"]


def add_arguments(parser):
    parser.add_argument("--workloads", help="comma-separated subset of %s" % ",".join(WORKLOADS))
    parser.add_argument("--script-repeat", type=int, help="runs per engine and workload, median taken (default 3)")
    parser.add_argument("--script-timeout", type=float, default=300, help="seconds allowed for one run")
    parser.add_argument("--before-build", help="a build of the code before a change: its velt runs in the same "
                        "run and stands in the \"before\" column (a workload it cannot run shows -)")
    parser.add_argument("--save-baseline", action="store_true",
                        help="keep velt's figures of this run as the baseline in %s" % os.path.relpath(BASELINE))


def configure(args):
    args.workloads = [w for w in args.workloads.split(",") if w] if args.workloads else list(WORKLOADS)
    for workload in args.workloads:
        if workload not in WORKLOADS:
            sys.exit("unknown workload %r" % workload)
    if args.script_repeat is None:
        args.script_repeat = 1 if args.quick else 3


# ---------------------------------------------------------------------------
# Running one engine


def run_measured(run_peak, argv, stdin_bytes, workdir, timeout):
    """Wall seconds from start to exit, the output, and the peak resident
    set in MB of one run of argv, as bin/run_peak measures them."""
    report_path = os.path.join(workdir, "run_peak.txt")
    if os.path.exists(report_path):
        os.unlink(report_path)
    proc = subprocess.Popen([run_peak, report_path] + argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, cwd=workdir)
    try:
        output, _ = proc.communicate(stdin_bytes, timeout=timeout)
    except subprocess.TimeoutExpired:
        end_process(proc)
        raise BenchError("%s did not finish within %g s" % (os.path.basename(argv[0]), timeout))
    try:
        with open(report_path) as report_file:
            wall_ns, peak_kib, status = (int(field) for field in report_file.read().split())
    except (OSError, ValueError):
        raise BenchError("run_peak gave no report: %s" % output.decode("latin-1", "replace")[-300:])
    if status != 0:
        raise BenchError("%s ended with status %d" % (os.path.basename(argv[0]), status))
    return wall_ns / 1e9, output, peak_kib * 1024 / 1e6


class Engine:
    def __init__(self, name, argv_of, prelude, stdin_of=None):
        self.name = name
        self.argv_of = argv_of
        self.prelude = prelude
        self.stdin_of = stdin_of or (lambda path: b"")

    def run(self, run_peak, path, workdir, timeout):
        """(seconds, checksum text or None, peak MB, output)."""
        seconds, output, peak = run_measured(run_peak, self.argv_of(path), self.stdin_of(path), workdir, timeout)
        checksum = None
        for line in output.decode("latin-1").splitlines():
            words = line.split()
            if "checksum" in words and words.index("checksum") + 1 < len(words):
                checksum = words[words.index("checksum") + 1]
        return seconds, checksum, peak, output


def engines_of(args):
    velt = velt_program(args)
    if not os.access(velt, os.X_OK):
        raise BenchError("no %s: build first" % velt)
    engines = [Engine("velt", lambda path: [velt], PRELUDES["velt"],
                      lambda path: ("loadjs\n%s\nquit\n" % path).encode())]
    if getattr(args, "before_build", None):
        before = os.path.abspath(velt_program(argparse.Namespace(build=args.before_build)))
        if not os.access(before, os.X_OK):
            raise BenchError("no %s: build the code before first" % before)
        engines.append(Engine(BEFORE, lambda path: [before], PRELUDES["velt"],
                              lambda path: ("loadjs\n%s\nquit\n" % path).encode()))
    for peer in PEERS:
        program = shutil.which(peer)
        if program:
            engines.append(Engine(peer, lambda path, program=program: [program, path], PRELUDES["peer"]))
        else:
            log("script speed: %s is not installed (apt-get install mujs duktape); left out" % peer)
    return engines


def write_script(workdir, engine, name, body):
    # Names of one length, so that velt's typed file name costs every
    # workload the same as the empty one.
    path = os.path.join(workdir, "%s-%02d.js" % (engine.name, (WORKLOADS + ["empty"]).index(name)))
    with open(path, "w") as out:
        out.write(engine.prelude + body)
    return path


def workload_text(name):
    with open(os.path.join(SCRIPTS_DIR, name + ".js")) as source:
        return source.read()


# ---------------------------------------------------------------------------
# Measuring


def measure(args, workdir):
    run_peak = os.path.join(args.build, "bin", "run_peak")
    try:
        if not os.access(run_peak, os.X_OK):
            raise BenchError("no %s: build first" % run_peak)
        engines = engines_of(args)
    except BenchError as error:
        return {}, ["script speed: %s" % error]
    names = ["empty"] + args.workloads
    runs = {(e.name, n): [] for e in engines for n in names}
    failures = []
    paths = {}
    for engine in engines:
        for name in names:
            paths[(engine.name, name)] = write_script(workdir, engine, name,
                                                      EMPTY_WORKLOAD if name == "empty" else workload_text(name))
    # The engines take turns on each workload, so that a drift of the
    # machine spreads over all of them.
    for name in names:
        for attempt in range(args.script_repeat):
            for engine in engines:
                key = (engine.name, name)
                if runs[key] is None:
                    continue
                try:
                    seconds, checksum, peak, output = engine.run(run_peak, paths[key], workdir, args.script_timeout)
                except BenchError as error:
                    failures.append("script speed, %s on %s: %s" % (engine.name, name, error))
                    runs[key] = None
                    continue
                if checksum is None and engine.name == BEFORE:
                    runs[key] = None  # the code before may lack what the workload uses
                    continue
                if checksum is None:
                    tail = output.decode("latin-1", "replace").strip().splitlines()[-3:]
                    failures.append("script speed, %s on %s: no checksum printed (%s)" % (
                        engine.name, name, " / ".join(tail)))
                    runs[key] = None
                    continue
                runs[key].append((seconds, checksum, peak))
                log("script %-9s %-5s run %d: %.3f s, checksum %s, peak %.1f MB" % (
                    name, engine.name, attempt + 1, seconds, checksum, peak))
    figures = summarise(engines, args.workloads, runs)
    if args.save_baseline and "velt" in figures["engines"]:
        save_baseline(figures)
    figures["baseline"] = load_baseline()
    return figures, failures


def summarise(engines, workloads, runs):
    startup = {}
    for engine in engines:
        empty = runs[(engine.name, "empty")]
        startup[engine.name] = statistics.median(r[0] for r in empty) if empty else None
    rows = {}
    for name in workloads:
        row = {}
        for engine in engines:
            measured = runs[(engine.name, name)]
            if not measured or startup[engine.name] is None:
                continue
            checksums = sorted(set(r[1] for r in measured))
            row[engine.name] = {
                "net_s": max(0.0, statistics.median(r[0] for r in measured) - startup[engine.name]),
                "peak_mb": max(r[2] for r in measured),
                "checksum": checksums[0] if len(checksums) == 1 else "/".join(checksums),
            }
        rows[name] = row
    return {"engines": [e.name for e in engines], "startup_s": startup, "rows": rows}


def save_baseline(figures):
    kept = {"code": git_state(), "workloads": {}}
    for name, row in figures["rows"].items():
        if "velt" in row:
            kept["workloads"][name] = row["velt"]
    with open(BASELINE, "w") as out:
        json.dump(kept, out, indent=2, sort_keys=True)
        out.write("\n")
    log("script speed: baseline written to %s" % BASELINE)


def load_baseline():
    try:
        with open(BASELINE) as source:
            return json.load(source)
    except (OSError, ValueError):
        return None


# ---------------------------------------------------------------------------
# Report


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return None
    return a / b


def geometric_mean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


def number(value, form="%.3f"):
    return "-" if value is None else form % value


def report(args, figures):
    if not figures:
        return []
    rows = figures["rows"]
    baseline = (figures.get("baseline") or {}).get("workloads", {})
    if BEFORE in figures["engines"]:
        # The code before, measured in this run, stands in for the saved one.
        baseline = {name: rows[name].pop(BEFORE, {}) for name in rows}
        figures["baseline"] = {"code": "--before-build " + args.before_build, "workloads": baseline}
    has = set(figures["engines"])

    def net(name, engine):
        return rows[name].get(engine, {}).get("net_s")

    def peak(name, engine):
        return rows[name].get(engine, {}).get("peak_mb")

    lines = ["## Script speed", "",
             "Net wall time (median of %d runs, minus the engine's start-up: %s) of each workload in "
             "bench/scripts/, velt in plain mode beside mujs and duk run from the outside; peak memory is the "
             "process's maximum resident set. \"before\" is velt at %s (bench/scripts/baseline.json). "
             "Targets: geometric mean of velt/mujs at most %.1f, no workload over %.1f, peak memory at most "
             "%.0f times before." % (
                 args.script_repeat,
                 ", ".join("%s %.3f s" % (e, s) for e, s in figures["startup_s"].items() if s is not None),
                 (figures.get("baseline") or {}).get("code", "-"),
                 TARGET_GEOMEAN_RATIO, TARGET_WORST_RATIO, TARGET_PEAK_FACTOR), "",
             "| workload | velt s before | velt s | mujs s | duk s | velt/mujs | duk/mujs | velt MB before | velt MB "
             "| mujs MB | duk MB | checksum | verdict |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"]
    velt_ratios, duk_ratios = [], []
    for name in rows:
        checksums = set(rows[name][e]["checksum"] for e in rows[name])
        before = baseline.get(name, {})
        if before.get("checksum"):
            checksums.add(before["checksum"])
        same = len(checksums) == 1
        velt_ratio = ratio(net(name, "velt"), net(name, "mujs"))
        duk_ratio = ratio(net(name, "duk"), net(name, "mujs"))
        velt_ratios.append(velt_ratio)
        duk_ratios.append(duk_ratio)
        ok = same and "velt" in rows[name]
        if velt_ratio is not None:
            ok = ok and velt_ratio <= TARGET_WORST_RATIO
        if before.get("peak_mb") and peak(name, "velt") is not None:
            ok = ok and peak(name, "velt") <= TARGET_PEAK_FACTOR * before["peak_mb"]
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            name, number(before.get("net_s")), number(net(name, "velt")), number(net(name, "mujs")),
            number(net(name, "duk")), number(velt_ratio, "%.2f"), number(duk_ratio, "%.2f"),
            number(before.get("peak_mb"), "%.1f"), number(peak(name, "velt"), "%.1f"),
            number(peak(name, "mujs"), "%.1f"), number(peak(name, "duk"), "%.1f"),
            " / ".join(sorted(checksums)) + ("" if same else " (differ)"), verdict(ok)))
    velt_mean = geometric_mean(velt_ratios)
    before_mean = geometric_mean([ratio(baseline.get(n, {}).get("net_s"), net(n, "mujs")) for n in rows])
    if "mujs" in has:
        lines += ["", "Geometric mean of velt/mujs: %s (before: %s; target %.1f) %s; of duk/mujs: %s." % (
            number(velt_mean, "%.2f"), number(before_mean, "%.2f"), TARGET_GEOMEAN_RATIO,
            verdict(velt_mean is not None and velt_mean <= TARGET_GEOMEAN_RATIO), number(geometric_mean(duk_ratios),
                                                                                    "%.2f"))]
    else:
        lines += ["", "mujs is not installed: no ratios (apt-get install mujs duktape)."]
    lines.append("")
    return lines


if __name__ == "__main__":
    run_alone(sys.modules[__name__])
