#!/usr/bin/env python3
"""Kill test for the bots' stored texts, and the timers' lateness.

    python3 bench/storage_kill.py --build build --rounds 500

Each round starts velt-host with a bot that writes 1 MiB texts back to back
(filePut from a timer), kills it with SIGKILL after a random pause, and
checks that the file holds one whole version: the last one the bot
reported or the one after it. It counts the kills that struck while a
write was under way (a temporary file was left) and whether the old or the
new text was found, then checks that a new start removes the temporary
files. Then it measures how late an idle velt-host runs timers of 5 to 500
ms, against the 20 ms allowed.
"""

import argparse
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WRITER = r"""
var letters = 'abcdefghij'; var n = 0;
function text(k) { var s = letters.charAt(k % 10); while (s.length < 1048576) s += s; return 'v' + k + ';' + s; }
function write() { n++; filePut('big', text(n)); velt_console('wrote ' + n); }
setInterval(function () { for (var k = 0; k < 5; k++) write(); }, 10);
"""

LATENESS = r"""
var delays = [5, 20, 50, 100, 250, 500]; var i = 0; var round = 0;
function next() {
  if (round == 60) { done(); return; }
  var d = delays[i]; i = (i + 1) % delays.length; round++;
  show('set ' + d);
  setTimeout(function () { show('fired ' + d); next(); }, d);
}
next();
"""
HOST_FACE = "function show(line) { velt_console(line); } function done() { host_quit(); }\n"
CONSOLE_FACE = "function show(line) { sayConsole(line); } function done() { sayConsole('all fired'); }\n"


def whole_version(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"v(\d+);", data)
    if not m:
        return 0
    version = int(m.group(1))
    body = data[m.end():]
    return version if body == bytes([b"abcdefghij"[version % 10]]) * (1 << 20) else 0


def kill_rounds(host, rounds, seed):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="velt-kill-")
    folder = os.path.join(work, "data")
    bot = os.path.join(work, "writer.js")
    with open(bot, "w") as f:
        f.write(WRITER)
    counts = {"rounds": 0, "during_write": 0, "old": 0, "new": 0, "bad": 0}
    write_times = []
    for _ in range(rounds):
        proc = subprocess.Popen([host, "--data", folder, bot], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        first = proc.stdout.readline()
        if not first.startswith(b"wrote "):
            raise SystemExit("the writer did not start: %r" % first)
        started = time.monotonic()
        time.sleep(rng.uniform(0, 0.2))
        proc.send_signal(signal.SIGKILL)
        rest = proc.stdout.read()
        proc.wait()
        lines = (first + rest).decode().split()
        reported = int([w for w in lines if w.isdigit()][-1])
        if reported > 1:
            write_times.append((time.monotonic() - started) / (reported - 1))
        temporaries = [n for n in os.listdir(folder) if n.startswith(".put-")]
        version = whole_version(os.path.join(folder, "big"))
        counts["rounds"] += 1
        counts["during_write"] += 1 if temporaries else 0
        if version == reported:
            counts["old" if temporaries else "new"] += 1
        elif version == reported + 1:
            counts["new"] += 1
        else:
            counts["bad"] += 1
            print("BAD: version %d after %d reported" % (version, reported), file=sys.stderr)
    # A start removes the killed writers' temporary files.
    subprocess.run([host, "--data", folder, "--run-for", "0", bot], stdout=subprocess.DEVNULL)
    left = [n for n in os.listdir(folder) if n != "big"]
    subprocess.run(["rm", "-rf", work])
    return counts, left, write_times


def lateness(build, console):
    """How late timers fire in an idle velt-host, or in the console in plain
    mode, as seen from their output."""
    work = tempfile.mkdtemp(prefix="velt-late-")
    bot = os.path.join(work, "late.js")
    with open(bot, "w") as f:
        f.write((CONSOLE_FACE if console else HOST_FACE) + LATENESS)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
    if console:
        command = [os.path.join(build, "bin", "velt"), "-n", "-l", bot]
    else:
        command = [os.path.join(build, "bin", "velt-host"), "--data", os.path.join(work, "data"), bot]
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    late = []
    set_at = None
    for line in proc.stdout:
        now = time.monotonic()
        words = line.decode().split()
        if console and words and words[0].startswith("["):
            words = words[1:]  # the time stamp
        if not words:
            continue
        if words[0] == "set":
            set_at, delay = now, int(words[1])
        elif words[0] == "fired":
            late.append((now - set_at) * 1000 - delay)
        elif words[0] == "all":
            proc.stdin.write(b"quit\n")
            proc.stdin.flush()
    proc.wait()
    subprocess.run(["rm", "-rf", work])
    return late


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    host = os.path.join(args.build, "bin", "velt-host")
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    counts, left, write_times = kill_rounds(host, args.rounds, seed)
    print("kill test (seed %d): %d kills, %d during a write (a temporary file left); "
          "old text found %d times, new %d, torn or missing %d; after a new start %d temporary files left"
          % (seed, counts["rounds"], counts["during_write"], counts["old"], counts["new"], counts["bad"], len(left)))
    if write_times:
        print("one 1 MiB write with its flushes: median %.1f ms" % (statistics.median(write_times) * 1000))
    for name, console in (("velt-host", False), ("console (plain mode)", True)):
        late = sorted(lateness(args.build, console))
        print("timers in %s, idle: %d fired, late by median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
              "(the earliest, %.2f ms, is how far apart the two lines' reading can be)"
              % (name, len(late), statistics.median(late), late[int(len(late) * 0.95) - 1], late[-1], late[0]))
    return 1 if counts["bad"] or left else 0


if __name__ == "__main__":
    sys.exit(main())
