#!/usr/bin/env python3
"""Several hubs: 20 hubs of 10,000 users each logged in at once.

    python3 bench/multihub.py --build build --hubs 20 --users 10000

N scripted hubs on loopback (bench/fakehub.py) each log the client in and
send a burst of M "$MyINFO" lines and then the chat line "<bench>
burst-done". The client gets every hub on its command line (terminal) or
one connect line per hub at once (plain mode). The
time runs from the first hub's first burst byte until every hub's chat line
("[K] <bench> burst-done") has reached the terminal (tmux, its output
recorded with pipe-pane) or the stdout pipe (plain mode). Then, with all
hubs connected and quiet, the CPU time over a while and the peak resident
set, beside the same for a client on one such hub.
"""

import os
import re
import time

from benchlib import (BenchError, Hub, NICK, TerminalClient, log, process_cpu_ns, process_memory_mb, require_velt,
                      run_alone, start_client, verdict, wait_loaded)

TARGET_ALL_SHOWN_S = 2.0
DONE = re.compile(rb"(?:\[(\d+)\] )?<bench> burst-done")


def add_arguments(parser):
    parser.add_argument("--hubs", type=int, default=20, help="hubs at once (default 20)")
    parser.add_argument("--users", type=int, default=10000, help="users per hub (default 10000)")
    parser.add_argument("--idle-seconds", type=float, help="idle CPU window (default 30, quick 10)")


def configure(args):
    if args.idle_seconds is None:
        args.idle_seconds = 10 if args.quick else 30


def command_line(velt, hubs):
    words = [velt, "-n"]
    for hub in hubs:
        words += ["127.0.0.1:%d" % hub.port, NICK]
    return words


class Recording:
    """What the client wrote: the terminal's bytes through pipe-pane, or the
    plain client's pipe; scanned as it grows for the hubs' chat lines."""

    def __init__(self, client, workdir):
        self.client = client
        self.path = None
        self.offset = 0
        self.tail = b""
        self.shown = set()
        if isinstance(client, TerminalClient):
            self.path = os.path.join(workdir, "terminal.out")
            client.tmux("pipe-pane", "-t", "bench", "cat >> " + self.path)

    def new_bytes(self):
        if self.path is None:
            self.client.read_available(0.001)
            fresh = bytes(self.client.output[self.offset:])
            # Only what is still to be scanned is kept.
            del self.client.output[:]
            return fresh
        # The control client's notifications must be read, or tmux stops
        # taking the pane's output: a look at the screen reads them.
        self.client.screen()
        try:
            with open(self.path, "rb") as recorded:
                recorded.seek(self.offset)
                fresh = recorded.read()
        except OSError:
            return b""
        self.offset += len(fresh)
        return fresh

    def update(self):
        """The number of hubs whose chat line has been seen so far."""
        text = self.tail + self.new_bytes()
        for match in DONE.finditer(text):
            self.shown.add(match.group(1) or b"1")
        self.tail = text[-64:]
        return len(self.shown)


def wait_for_bursts(hubs, recording):
    """Every hub's burst under way; the client's output is read meanwhile,
    so that a full pipe never holds it up."""
    deadline = time.monotonic() + 60
    for hub in hubs:
        while "BURST" not in hub.events:
            if time.monotonic() > deadline:
                raise BenchError("hub: no BURST line within 60 s")
            recording.update()
            try:
                hub.expect("BURST", 0.05)
            except BenchError:
                pass


def run_client(velt, mode, hub_count, users, idle_seconds, workdir):
    hubs = [Hub(users) for _ in range(hub_count)]
    client = None
    try:
        if mode == "terminal":
            # The hubs on the command line, as a user would start it; the
            # shell waits so that the recording starts before velt does.
            client = start_client(mode, "sh -c 'sleep 0.5; exec %s'" % " ".join(command_line(velt, hubs)), workdir)
            recording = Recording(client, workdir)
        else:
            # Pipes cannot take a command line here: connect lines, which
            # plain mode carries out one after the other.
            client = start_client(mode, velt, workdir)
            wait_loaded(client)
            recording = Recording(client, workdir)
            client.type_lines(["connect 127.0.0.1:%d %s" % (hub.port, NICK) for hub in hubs])
        wait_for_bursts(hubs, recording)
        first_burst_ns = min(int(hub.events["BURST"][0]) for hub in hubs)
        deadline = time.monotonic() + 120
        while recording.update() < hub_count:
            if time.monotonic() > deadline:
                raise BenchError("%s: only %d of %d hubs showed their chat line" % (
                    mode, len(recording.shown), hub_count))
            time.sleep(0.002)
        all_shown_s = (time.monotonic_ns() - first_burst_ns) / 1e9
        time.sleep(2.0)  # the log-in lists end, the display settles
        cpu0 = process_cpu_ns(client.pid)
        t0 = time.monotonic_ns()
        end = time.monotonic() + idle_seconds
        while time.monotonic() < end:
            recording.update()
            time.sleep(0.2)
        idle_percent = 100.0 * (process_cpu_ns(client.pid) - cpu0) / (time.monotonic_ns() - t0)
        peak_mb = process_memory_mb(client.pid)
        log("%s, %d hubs of %d users: all shown in %.3f s, idle %.4f %% of a core, peak %.1f MB" % (
            mode, hub_count, users, all_shown_s, idle_percent, peak_mb or 0))
        client.quit()
        client = None
        return {"all_shown_s": all_shown_s, "idle_percent": idle_percent, "peak_mb": peak_mb}
    finally:
        if client is not None:
            client.kill()
        for hub in hubs:
            hub.close()


def measure(args, workdir):
    velt = require_velt(args)
    figures, failures = [], []
    for mode in args.modes:
        try:
            one = run_client(velt, mode, 1, args.users, args.idle_seconds, workdir)
            many = run_client(velt, mode, args.hubs, args.users, args.idle_seconds, workdir)
            figures.append((mode, one, many))
        except BenchError as error:
            failures.append("several hubs, %s" % error)
    return figures, failures


def report(args, figures):
    lines = ["## Several hubs", "",
             "%d scripted NMDC hubs of %d users each, on the command line in the terminal, by connect lines typed at once in plain mode; time from the first hub's first "
             "burst byte until every hub's chat line has reached the terminal (tmux pipe-pane) or the pipe; then "
             "idle CPU over %.0f s with every hub connected, and peak memory (VmHWM), beside one such hub. "
             "Targets: all shown within %.0f s, idle CPU within twice one hub's, memory within %d times one hub's."
             % (args.hubs, args.users, args.idle_seconds, TARGET_ALL_SHOWN_S, args.hubs), "",
             "| mode | all shown s | idle CPU %% (1 hub) | idle CPU %% (%d hubs) | peak MB (1 hub) | peak MB (%d hubs) "
             "| verdict |" % (args.hubs, args.hubs),
             "|---|---:|---:|---:|---:|---:|---|"]
    for mode, one, many in figures:
        ok = (many["all_shown_s"] <= TARGET_ALL_SHOWN_S
              and many["idle_percent"] <= 2 * max(one["idle_percent"], 0.005)
              and many["peak_mb"] <= args.hubs * one["peak_mb"])
        lines.append("| %s | %.3f | %.4f | %.4f | %.1f | %.1f | %s |" % (
            mode, many["all_shown_s"], one["idle_percent"], many["idle_percent"], one["peak_mb"], many["peak_mb"],
            verdict(ok)))
    return lines + [""]


if __name__ == "__main__":
    import multihub
    run_alone(multihub)
