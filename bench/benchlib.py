"""What the benchmarks share: the velt clients (plain mode on pipes, a real
terminal through tmux), the scripted hub, /proc readings, and the frame of a
benchmark file (its command line, the report header, running it alone).

Each benchmark file (login_burst.py, idle.py, http_fetch.py) holds one
measurement with four functions: add_arguments(parser), configure(args),
measure(args, workdir) -> (figures, failures) and report(args, figures) ->
markdown lines. run.py runs them all; each also runs on its own:

    python3 bench/idle.py --build build --quick

Python 3 standard library only (plus tmux and curl as programs).
"""

import argparse
import datetime
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(BENCH_DIR)
FAKE_HUB = os.path.join(BENCH_DIR, "fakehub.py")

NICK = "tester"
DONE_MARKER = b"<bench> burst-done"
JOIN_MARKER = b"* Joins: "


class BenchError(Exception):
    pass


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


# ---------------------------------------------------------------------------
# Processes and /proc


def process_memory_mb(pid):
    """VmHWM (peak resident set) of a live process, in MB (10^6 bytes)."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024 / 1e6
    except OSError:
        pass
    return None


def process_cpu_ns(pid):
    """CPU time of a process in nanoseconds: schedstat when the kernel keeps
    it (nanosecond resolution), else utime + stime from stat (clock ticks)."""
    try:
        with open("/proc/%d/schedstat" % pid) as schedstat:
            return int(schedstat.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    with open("/proc/%d/stat" % pid) as stat:
        # The command name may hold spaces; the fields after it do not.
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def process_context_switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                total += int(line.split()[1])
    return total


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except OSError:
        return False


def wait_gone(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not process_alive(pid):
            return True
        time.sleep(0.01)
    return False


def end_process(popen):
    """Ends a child we started, by its own id."""
    if popen is None or popen.poll() is not None:
        return
    try:
        popen.kill()
    except OSError:
        pass
    try:
        popen.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


# ---------------------------------------------------------------------------
# The scripted hub


class Hub:
    """One run of bench/fakehub.py: one client, one burst of N users."""

    def __init__(self, users):
        self.proc = subprocess.Popen(
            [sys.executable, FAKE_HUB, "--users", str(users)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.events = {}
        self.unread = b""
        self.port = int(self.expect("PORT", 30)[0])

    def expect(self, name, timeout):
        """Waits for the control line `name` and returns its fields."""
        # The pipe is read raw: a buffered reader could hold a second line
        # that select() then never reports.
        deadline = time.monotonic() + timeout
        while name not in self.events:
            if b"\n" in self.unread:
                line, self.unread = self.unread.split(b"\n", 1)
                fields = line.decode("latin-1").split()
                if fields:
                    self.events[fields[0]] = fields[1:]
                continue
            left = deadline - time.monotonic()
            if left <= 0:
                raise BenchError("hub: no %s line within %.0f s" % (name, timeout))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                raise BenchError("hub ended before %s" % name)
            self.unread += chunk
        return self.events[name]

    def close(self):
        close_child(self.proc, 5)


def close_child(proc, timeout):
    """Ends a child by closing its input, killing it when it does not go."""
    try:
        proc.stdin.close()
    except OSError:
        pass
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        end_process(proc)


def connect_keys(port):
    return ["connect", "127.0.0.1:%d" % port, NICK]


# ---------------------------------------------------------------------------
# velt in plain mode: pipes


class PlainClient:
    def __init__(self, velt, workdir):
        self.proc = subprocess.Popen(
            [velt], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, cwd=workdir, bufsize=0)
        self.pid = self.proc.pid
        self.output = bytearray()
        self.scanned = 0

    def type_lines(self, lines):
        self.proc.stdin.write(("".join(line + "\n" for line in lines)).encode())

    def read_available(self, wait):
        """Drains stdout in big chunks so the pipe never holds the client up."""
        fd = self.proc.stdout.fileno()
        ready, _, _ = select.select([fd], [], [], wait)
        if not ready:
            return True
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            return False
        self.output += chunk
        return True

    def wait_for(self, marker, timeout):
        """Monotonic ns at which marker was first read, or None on time-out."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.output.find(marker, max(0, self.scanned - len(marker)))
            if found >= 0:
                return time.monotonic_ns()
            self.scanned = len(self.output)
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            if not self.read_available(min(left, 0.5)):
                return None

    def count(self, marker):
        return self.output.count(marker)

    def quit(self):
        """Types quit and waits for the end; the child's peak RSS in MB from
        its resource usage, or None."""
        try:
            self.type_lines(["quit"])
        except OSError:
            pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.read_available(0.2):
            pass
        # Reaped here rather than by Popen, which would drop the usage.
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                return usage.ru_maxrss * 1024 / 1e6
            time.sleep(0.01)
        end_process(self.proc)
        return None

    def kill(self):
        end_process(self.proc)


# ---------------------------------------------------------------------------
# velt in a real terminal: tmux


class TmuxControl:
    """A control-mode client of a tmux server: commands go in on a pipe and
    their replies come back in %begin/%end blocks, so a look at the screen
    costs a fraction of a millisecond instead of starting a tmux process."""

    def __init__(self, base_command, session):
        self.proc = subprocess.Popen(base_command + ["-C", "attach", "-t", session],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""
        try:
            # No %output notifications: the burst would otherwise be copied
            # to us byte for byte.
            self.command("refresh-client -f no-output")
            self.command("display-message -p velt-bench-ready")
            while not self.reply_block(timeout=5).startswith(b"velt-bench-ready"):
                pass
        except BenchError:
            self.close()
            raise

    def readline(self, timeout=30):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0, left))
            if not ready:
                raise BenchError("tmux control client: no answer within %d s" % timeout)
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not chunk:
                raise BenchError("tmux control client ended")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line

    def command(self, text):
        self.proc.stdin.write(text.encode("latin-1") + b"\n")

    def reply_block(self, timeout=30):
        """The body of the next reply; notifications between replies are
        skipped."""
        while not self.readline(timeout).startswith(b"%begin"):
            pass
        body = []
        while True:
            line = self.readline(timeout)
            if line.startswith((b"%end", b"%error")):
                return b"\n".join(body)
            body.append(line)

    def run(self, text):
        self.command(text)
        return self.reply_block()

    def close(self):
        close_child(self.proc, 2)


def tmux_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class TerminalClient:
    # Mean time between two looks at the screen, per wait: the resolution
    # of the terminal figures.
    poll_intervals = []

    def __init__(self, velt, workdir):
        self.socket = "velt-bench-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.base = ["tmux", "-L", self.socket, "-f", "/dev/null"]
        self.control = None
        self.pid = None
        self.socket_path = None
        self.tmux("new-session", "-d", "-s", "bench", "-x", "80", "-y", "24",
                  "-c", workdir, "exec " + velt)
        try:
            pid, self.socket_path = self.tmux(
                "display-message", "-p", "-t", "bench", "#{pane_pid} #{socket_path}").split()
            self.pid = int(pid)
            self.control = self.attach_control()
        except BaseException:
            self.kill()
            raise

    def attach_control(self):
        # Now and then a control client gets no answer to its first command
        # (seen under load); a fresh one does.
        for attempt in range(3):
            control = None
            try:
                control = TmuxControl(self.base, "bench")
                return control
            except BenchError as error:
                log("tmux control client, attempt %d: %s" % (attempt + 1, error))
                if control is not None:
                    control.close()
        raise BenchError("no tmux control client would attach")

    def tmux(self, *arguments):
        try:
            result = subprocess.run(self.base + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=20)
        except subprocess.TimeoutExpired:
            raise BenchError("tmux %s: no answer within 20 s" % arguments[0])
        if result.returncode != 0 and arguments[0] != "kill-server":
            raise BenchError("tmux %s: %s" % (arguments[0], result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode("latin-1")

    def screen(self):
        return self.control.run("capture-pane -p -t bench")

    def type_lines(self, lines):
        for line in lines:
            self.control.run("send-keys -t bench -l " + tmux_quote(line))
            self.control.run("send-keys -t bench Enter")

    # Seconds between looks at the screen; each look takes the tmux server
    # away from drawing for a moment, so looking too often slows the burst.
    poll_interval = 0.002

    def wait_for(self, marker, timeout):
        """Monotonic ns of the first capture showing marker, or None."""
        start = time.monotonic()
        deadline = start + timeout
        polls = 0
        while time.monotonic() < deadline:
            polls += 1
            if marker in self.screen():
                if polls > 10:
                    TerminalClient.poll_intervals.append((time.monotonic() - start) / polls)
                return time.monotonic_ns()
            time.sleep(self.poll_interval)
        return None

    def quit(self):
        try:
            self.type_lines(["quit"])
        except BenchError:
            pass
        wait_gone(self.pid, 10)
        self.kill()

    def kill(self):
        if self.control is not None:
            self.control.close()
            self.control = None
        if self.pid is not None and process_alive(self.pid):
            try:
                os.kill(self.pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            self.tmux("kill-server")
        except BenchError as error:
            log(str(error))
        # The server leaves its socket file behind.
        if self.socket_path and os.path.basename(self.socket_path) == self.socket:
            try:
                os.unlink(self.socket_path)
            except OSError:
                pass


def start_client(mode, velt, workdir):
    return TerminalClient(velt, workdir) if mode == "terminal" else PlainClient(velt, workdir)


def wait_loaded(client, timeout=10):
    if client.wait_for(b"Loaded.", timeout) is None:
        raise BenchError("velt did not start (no \"Loaded.\" within %d s)" % timeout)



# ---------------------------------------------------------------------------
# The frame of a benchmark file


def git_state():
    try:
        head = subprocess.run(["git", "-C", SOURCE_DIR, "rev-parse", "--short", "HEAD"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().strip()
        changed = subprocess.run(["git", "-C", SOURCE_DIR, "status", "--porcelain", "--untracked-files=no"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().splitlines()
        return head + (" with %d changed files not committed" % len(changed) if changed else "")
    except OSError:
        return "unknown"


def verdict(ok):
    return "ok" if ok else "**over**"


def resolve_build(build):
    for candidate in (build, os.path.join(SOURCE_DIR, build)):
        if os.path.isdir(candidate):
            return os.path.abspath(candidate)
    return os.path.abspath(build)


def velt_program(args):
    return os.path.join(args.build, "bin", "velt")


def require_velt(args):
    """Exits with a hint when the build has no velt, or tmux is missing for
    the terminal mode."""
    velt = velt_program(args)
    if not os.access(velt, os.X_OK):
        sys.exit("no %s: build first (cmake --build %s)" % (velt, args.build))
    if "terminal" in args.modes and shutil.which("tmux") is None:
        sys.exit("tmux is not installed (apt-get install -y tmux), or pass --modes plain")
    return velt


def common_arguments(parser):
    parser.add_argument("--build", default="build", help="CMake build directory holding bin/velt")
    parser.add_argument("--quick", action="store_true", help="a shorter set of every measurement")
    parser.add_argument("--modes", default="terminal,plain", help="client modes: terminal, plain or both")
    parser.add_argument("--poll-ms", type=float, default=2.0,
                        help="pause between two looks at the terminal's screen (default 2)")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a target is missed")


def configure_common(parser, args):
    args.build = resolve_build(args.build)
    args.modes = [mode for mode in args.modes.split(",") if mode]
    for mode in args.modes:
        if mode not in ("terminal", "plain"):
            parser.error("unknown mode %r" % mode)
    TerminalClient.poll_interval = args.poll_ms / 1000
    args.started = datetime.datetime.now(datetime.timezone.utc)
    args.load_average = os.getloadavg()[0]


def report_header(args):
    return ["# Benchmark results", "",
            "Run %s UTC on %d cores (load average %.1f at the start); code at %s; build `%s`%s." % (
                args.started.strftime("%Y-%m-%d %H:%M"), os.cpu_count() or 0, args.load_average, git_state(),
                os.path.relpath(args.build, SOURCE_DIR), ", quick set" if args.quick else ""),
            ""]


def report_failures(failures):
    if not failures:
        return []
    return ["## Not measured", ""] + ["- %s" % failure for failure in failures] + [""]


def all_targets_met(text):
    return "**over**" not in text and "## Not measured" not in text


def finish(args, text, results):
    """Prints the report, writes it to results when one is named, and exits
    1 under --strict when a target was missed."""
    print(text)
    if results:
        with open(results, "w") as out:
            out.write(text + "\n")
    if args.strict and not all_targets_met(text):
        sys.exit(1)


def run_alone(benchmark):
    """Runs one benchmark file on its own; its report goes to standard
    output, and to a file only when --results names one."""
    parser = argparse.ArgumentParser(description=benchmark.__doc__.split("\n")[0])
    common_arguments(parser)
    parser.add_argument("--results", help="also write the markdown report to this file")
    benchmark.add_arguments(parser)
    args = parser.parse_args()
    configure_common(parser, args)
    benchmark.configure(args)
    workdir = tempfile.mkdtemp(prefix="velt-bench-")
    try:
        figures, failures = benchmark.measure(args, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    text = "\n".join(report_header(args) + benchmark.report(args, figures) + report_failures(failures))
    finish(args, text, args.results)
