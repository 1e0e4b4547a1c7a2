#!/usr/bin/env python3
"""Idle: the CPU cost of a connected client on a quiet hub.

    python3 bench/idle.py --build build --idle-seconds 10

Clients in every mode (terminal, plain, and plain whose standard input has
ended) are connected to quiet hubs at the same time; their CPU time comes
from /proc/PID/schedstat, their wake-ups from the context switch counts.
"""

import sys
import time

from benchlib import (DONE_MARKER, BenchError, Hub, PlainClient, connect_keys, log, process_context_switches,
                      process_cpu_ns, require_velt, run_alone, start_client, verdict, wait_loaded)

TARGET_IDLE_PERCENT = 0.1


def add_arguments(parser):
    parser.add_argument("--idle-seconds", type=float, help="idle measurement length (default 60, quick 10)")


def configure(args):
    if args.idle_seconds is None:
        args.idle_seconds = 10 if args.quick else 60


def measure(args, workdir):
    velt = require_velt(args)
    try:
        modes = args.modes + ([INPUT_ENDED] if "plain" in args.modes else [])
        return idle_figures(velt, args.idle_seconds, modes, workdir), []
    except BenchError as error:
        return {}, ["%s" % error]


# Plain mode whose standard input has ended (a bot fed from a file); the
# client goes on running until it is ended.
INPUT_ENDED = "plain, input ended"


def idle_figures(velt, seconds, modes, workdir, users=1000):
    """CPU share of one core and wake-ups per second of connected clients on
    quiet hubs; all modes are measured at the same time."""
    hubs, clients = [], []
    try:
        for mode in modes:
            hub = Hub(users)
            hubs.append(hub)
            client = start_client("plain" if mode == INPUT_ENDED else mode, velt, workdir)
            clients.append((mode, client))
            wait_loaded(client)
            client.type_lines(connect_keys(hub.port))
            if mode == INPUT_ENDED:
                client.proc.stdin.close()
        for mode, client in clients:
            if client.wait_for(DONE_MARKER, 60) is None:
                raise BenchError("idle: the %s client never showed the log-in burst" % mode)
        time.sleep(1.0)  # let the first tick and the display settle
        start = {mode: (process_cpu_ns(c.pid), process_context_switches(c.pid)) for mode, c in clients}
        t0 = time.monotonic_ns()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for mode, client in clients:
                if isinstance(client, PlainClient):
                    client.read_available(0)
            time.sleep(0.2)
        elapsed_ns = time.monotonic_ns() - t0
        figures = {}
        for mode, client in clients:
            cpu0, switches0 = start[mode]
            cpu_ns = process_cpu_ns(client.pid) - cpu0
            switches = process_context_switches(client.pid) - switches0
            figures[mode] = {
                "percent": 100.0 * cpu_ns / elapsed_ns,
                "cpu_ms": cpu_ns / 1e6,
                "wakeups_per_s": switches / (elapsed_ns / 1e9),
                "seconds": elapsed_ns / 1e9,
            }
            log("idle %-8s: %.4f %% of a core (%.2f ms CPU in %.1f s), %.1f wake-ups/s" % (
                mode, figures[mode]["percent"], figures[mode]["cpu_ms"], figures[mode]["seconds"],
                figures[mode]["wakeups_per_s"]))
        for mode, client in clients:
            if mode == INPUT_ENDED:
                client.kill()  # it cannot be told to quit any more
            else:
                client.quit()
        clients = []
        return figures
    finally:
        for _, client in clients:
            client.kill()
        for hub in hubs:
            hub.close()



def report(args, idle):
    if not idle:
        return []
    lines = ["## Idle", "",
             "CPU time (user + system, from /proc/PID/schedstat) of a connected client on a quiet hub (1,000 users listed) "
             "over %.0f s, all modes at once; wake-ups are context switches. Target %.1f %% of one core." % (
                 max(f["seconds"] for f in idle.values()), TARGET_IDLE_PERCENT), "",
             "| mode | CPU % of one core | CPU ms | wake-ups/s | verdict |",
             "|---|---:|---:|---:|---|"]
    for mode, figure in idle.items():
        lines.append("| %s | %.4f | %.1f | %.1f | %s |" % (
            mode, figure["percent"], figure["cpu_ms"], figure["wakeups_per_s"],
            verdict(figure["percent"] <= TARGET_IDLE_PERCENT)))
    lines.append("")
    return lines


if __name__ == "__main__":
    run_alone(sys.modules[__name__])
