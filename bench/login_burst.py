#!/usr/bin/env python3
"""Log-in burst: how fast the client shows a hub's burst of N users.

    python3 bench/login_burst.py --build build --sizes 100000 --modes plain

A scripted hub on loopback (bench/fakehub.py) logs the client in and sends N
"$MyINFO" lines and then the chat line "<bench> burst-done". The time runs
from the first burst byte sent until that chat line is seen: on the screen of
a real terminal (tmux, 80x24, read with capture-pane) and in plain mode
(standard input and output on pipes). Peak memory is VmHWM of the client just
before it quits.
"""

import statistics
import sys

from benchlib import (DONE_MARKER, JOIN_MARKER, BenchError, Hub, TerminalClient, connect_keys, log,
                      process_memory_mb, require_velt, run_alone, start_client, verdict, wait_loaded)

TARGET_BURST_S_PER_10K = 0.2
TARGET_PEAK_MB_100K = 40.0


def add_arguments(parser):
    parser.add_argument("--sizes", help="comma-separated user counts for the burst (default 1000,10000,100000)")
    parser.add_argument("--repeat", type=int, help="runs per size and mode, median reported (default 3)")
    parser.add_argument("--timeout", type=float, default=120, help="seconds allowed for one burst")


def configure(args):
    if args.sizes:
        args.sizes = [int(size.replace("_", "")) for size in args.sizes.split(",") if size]
    else:
        args.sizes = [1000, 10000] if args.quick else [1000, 10000, 100000]
    if args.repeat is None:
        args.repeat = 1 if args.quick else 3


def measure(args, workdir):
    velt = require_velt(args)
    rows, errors = burst_figures(velt, args.sizes, args.modes, args.repeat, args.timeout, workdir)
    return rows, ["log-in burst, %s" % error for error in errors]


def run_burst(velt, users, mode, timeout, workdir):
    """One burst: seconds to the done line, peak MB, and what was seen."""
    hub = Hub(users)
    client = None
    try:
        client = start_client(mode, velt, workdir)
        wait_loaded(client)
        client.type_lines(connect_keys(hub.port))
        try:
            hub.expect("BURST", 30)
        except BenchError as error:
            raise BenchError("%s; hub saw %s; the client showed:\n%s" % (
                error, " ".join(sorted(hub.events)), last_rows(client)))
        seen_ns = client.wait_for(DONE_MARKER, timeout)
        burst_ns = int(hub.events["BURST"][0])
        peak_mb = process_memory_mb(client.pid)
        result = {
            "seconds": (seen_ns - burst_ns) / 1e9 if seen_ns else None,
            "peak_mb": peak_mb,
        }
        if mode == "plain":
            result["joins"] = client.count(JOIN_MARKER)
        if seen_ns is not None:
            try:
                hub.expect("SENT", 5)
            except BenchError:
                pass
        if "SENT" in hub.events:
            result["sent_s"] = (int(hub.events["SENT"][0]) - burst_ns) / 1e9
            result["burst_bytes"] = int(hub.events["SENT"][1])
        rusage_mb = client.quit()
        if rusage_mb and peak_mb is None:
            result["peak_mb"] = rusage_mb
        client = None
        return result
    finally:
        if client is not None:
            client.kill()
        hub.close()


def last_rows(client, count=6):
    try:
        if isinstance(client, TerminalClient):
            rows = client.screen().decode("latin-1").rstrip("\n").split("\n")
        else:
            client.read_available(0.1)
            rows = client.output.decode("latin-1").rstrip("\n").split("\n")
        return "\n".join("    " + row for row in rows[-count:])
    except (BenchError, OSError) as error:
        return "    (%s)" % error


def burst_figures(velt, sizes, modes, repeat, timeout, workdir):
    """One row per size; and the errors of runs that could not be made, which
    leave their cell empty but do not stop the others."""
    rows, errors = [], []
    for users in sizes:
        row = {"users": users}
        for mode in modes:
            runs = []
            for attempt in range(repeat):
                try:
                    result = run_burst(velt, users, mode, timeout, workdir)
                except BenchError as error:
                    errors.append("%d users, %s: %s" % (users, mode, error))
                    log("burst %7d users %-8s run %d: %s" % (users, mode, attempt + 1, error))
                    runs = []
                    break
                runs.append(result)
                log("burst %7d users %-8s run %d: %s" % (users, mode, attempt + 1, describe_run(result, timeout)))
                if result["seconds"] is None:
                    break  # a time-out will not get better by trying again
            if runs:
                row[mode] = summarise_runs(runs, users)
        rows.append(row)
    return rows, errors


def describe_run(result, timeout):
    text = ("%.3f s" % result["seconds"]) if result["seconds"] is not None else "timed out (>%g s)" % timeout
    if result.get("peak_mb") is not None:
        text += ", peak %.1f MB" % result["peak_mb"]
    if "joins" in result:
        text += ", %d join lines" % result["joins"]
    if "sent_s" in result:
        text += ", hub done sending after %.3f s" % result["sent_s"]
    return text


def summarise_runs(runs, users):
    times = [run["seconds"] for run in runs if run["seconds"] is not None]
    peaks = [run["peak_mb"] for run in runs if run.get("peak_mb") is not None]
    summary = {
        "seconds": statistics.median(times) if len(times) == len(runs) else None,
        "best": min(times) if times else None,
        "peak_mb": max(peaks) if peaks else None,
        "runs": len(runs),
    }
    joins = [run["joins"] for run in runs if "joins" in run]
    if joins:
        summary["joins_ok"] = all(count == users for count in joins)
    return summary



# ---------------------------------------------------------------------------
# Report


def seconds_text(summary, timeout):
    if summary is None:
        return "-"
    if summary["seconds"] is None:
        return ">%g (time-out)" % timeout
    return "%.3f" % summary["seconds"]


def peak_text(summary):
    if summary is None or summary["peak_mb"] is None:
        return "-"
    return "%.1f" % summary["peak_mb"]


def poll_interval_text():
    if not TerminalClient.poll_intervals:
        return "few ms"
    return "%.1f ms" % (1000 * statistics.median(TerminalClient.poll_intervals))


def burst_target_s(users):
    return TARGET_BURST_S_PER_10K * users / 10000


def report(args, rows):
    if not rows:
        return []
    lines = ["## Log-in burst", "",
             "Time from the first burst byte sent until \"<bench> burst-done\" is seen "
             "(terminal: on the tmux screen, read with capture-pane through a tmux control client about every %s; "
             "plain: read from the stdout pipe); "
             "median of %d runs. Peak memory is VmHWM just before quitting. "
             "Target: %.1f s per 10,000 users, %.0f MB at 100,000 users." % (
                 poll_interval_text(), args.repeat, TARGET_BURST_S_PER_10K, TARGET_PEAK_MB_100K), "",
             "| users | terminal s | plain s | peak MB terminal | peak MB plain | target s | verdict |",
             "|---:|---:|---:|---:|---:|---:|---|"]
    for row in rows:
        users = row["users"]
        times = [row[m]["seconds"] if m in row else None for m in args.modes]
        peaks = [row[m]["peak_mb"] for m in args.modes if m in row and row[m]["peak_mb"] is not None]
        peak = max(peaks) if peaks else None
        ok = all(t is not None and t <= burst_target_s(users) for t in times)
        if users >= 100000 and peak is not None:
            ok = ok and peak <= TARGET_PEAK_MB_100K * users / 100000
        if "plain" in row and row["plain"].get("joins_ok") is False:
            ok = False
        lines.append("| %d | %s | %s | %s | %s | %.2f | %s |" % (
            users, seconds_text(row.get("terminal"), args.timeout), seconds_text(row.get("plain"), args.timeout),
            peak_text(row.get("terminal")), peak_text(row.get("plain")), burst_target_s(users), verdict(ok)))
    wrong = [row["users"] for row in rows if row.get("plain", {}).get("joins_ok") is False]
    if wrong:
        lines += ["", "Plain mode did not print one \"* Joins:\" line per user at: %s users." %
                  ", ".join(str(w) for w in wrong)]
    lines.append("")
    return lines


if __name__ == "__main__":
    run_alone(sys.modules[__name__])
