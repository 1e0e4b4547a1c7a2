#!/usr/bin/env python3
"""Benchmarks of the console client: log-in burst, idle cost and HTTP GET.

    python3 bench/run.py --build build            # the full set
    python3 bench/run.py --build build --quick    # a shorter set

--build names the CMake build directory that holds bin/velt. The figures are
printed as a table and written as markdown to bench/results.md.

Log-in burst: a scripted hub on loopback (bench/fakehub.py) logs the client
in and sends N "$MyINFO" lines and then the chat line "<bench> burst-done".
The time runs from the first burst byte sent until that chat line is seen:
on the screen of a real terminal (tmux, 80x24, read with capture-pane) and
in plain mode (standard input and output on pipes). Peak memory is VmHWM of
the client just before it quits.

Idle: CPU time of a connected client on a quiet hub, both modes at once.

HTTP: the client's GET of a 1 MiB body from a loopback server against curl
on the same URL in the same run.

Python 3 standard library only (plus tmux and curl as programs).
"""

import argparse
import datetime
import glob
import http.server
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(BENCH_DIR)
FAKE_HUB = os.path.join(BENCH_DIR, "fakehub.py")

NICK = "tester"
DONE_MARKER = b"<bench> burst-done"
JOIN_MARKER = b"* Joins: "

# Targets of the issue the benchmarks serve.
TARGET_BURST_S_PER_10K = 0.2
TARGET_PEAK_MB_100K = 40.0
TARGET_IDLE_PERCENT = 0.1
TARGET_HTTP_RATIO = 1.2

HTTP_BODY_BYTES = 1 << 20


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
# Log-in burst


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
# Idle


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


# ---------------------------------------------------------------------------
# HTTP


class BodyHandler(http.server.BaseHTTPRequestHandler):
    """Serves the same body for any target: the console's copy of the client
    sends the whole URL as its request target."""

    protocol_version = "HTTP/1.1"
    body = b""

    def do_GET(self):
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(self.body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *arguments):
        pass


def make_body(size):
    pattern = bytes(range(32, 127)) + b"\n"
    return (pattern * (size // len(pattern) + 1))[:size]


def newer_than(target, sources):
    return os.path.exists(target) and all(os.path.getmtime(target) >= os.path.getmtime(s) for s in sources)


def find_archive(build, name):
    found = glob.glob(os.path.join(build, "**", "lib%s.a" % name), recursive=True)
    return found[0] if found else None


def cxx_compiler(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "c++"


def http_get_program(build, variant):
    """bin/<program> when the build made it, otherwise built here by hand
    against the build's static libraries."""
    program = "http_get" if variant == "httpclient" else "http_get_console"
    source = os.path.join(BENCH_DIR, "http_get.cpp")
    built = os.path.join(build, "bin", program)
    if newer_than(built, [source]):
        return built
    archives = [find_archive(build, name) for name in (variant, "tcplink", "veltcommon", "veltplatform")]
    if None in archives:
        cmake = subprocess.run(["cmake", "--build", build, "--target", variant, "tcplink", "veltcommon", "veltplatform"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        archives = [find_archive(build, name) for name in (variant, "tcplink", "veltcommon", "veltplatform")]
        if None in archives:
            raise BenchError("the build has no static library %s:\n%s" % (
                variant, cmake.stdout.decode(errors="replace")[-2000:]))
    out_dir = os.path.join(build, "bench-by-hand")
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, program)
    if newer_than(target, [source] + archives):
        return target
    command = [cxx_compiler(build), "-std=c++17", "-O2", "-Wall", "-Wextra", "-I", SOURCE_DIR,
               source, "-o", target] + archives + ["-ldl"]
    log("http: building %s by hand" % program)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise BenchError("building %s failed:\n%s" % (program, result.stdout.decode(errors="replace")))
    return target


def time_client(program, url, count):
    """Milliseconds of each of count fetches by one run of program, and the
    body size of the last."""
    result = subprocess.run([program, url, str(count)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60 + count * 15)
    times, size = [], None
    for line in result.stdout.decode(errors="replace").splitlines():
        parts = line.split()
        if len(parts) == 6 and parts[0] == "fetch":
            times.append(float(parts[2]))
            size = int(parts[4])
    if result.returncode != 0 or len(times) != count:
        raise BenchError("%s failed:\n%s" % (program, result.stdout.decode(errors="replace")))
    return times, size


def time_curl(url, count):
    times, size = [], None
    for _ in range(count):
        result = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total} %{size_download}", url],
                                stdout=subprocess.PIPE, timeout=60)
        seconds, size = result.stdout.decode().split()
        times.append(float(seconds) * 1000)
    return times, int(size)


def http_figures(build, count):
    if shutil.which("curl") is None:
        raise BenchError("curl is not installed (apt-get install -y curl)")
    programs = {variant: http_get_program(build, variant) for variant in ("httpclient", "httpclient_console")}
    # The server is a process of its own, as a real one would be: in a thread
    # of this process its close would wait on this interpreter's lock, and a
    # client that reads until the close (as ours does) would pay for that.
    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve-http", str(HTTP_BODY_BYTES)],
                              stdout=subprocess.PIPE)
    port = int(server.stdout.readline())
    try:
        url = "http://127.0.0.1:%d/body.bin" % port
        clients = {"curl": lambda n: time_curl(url, n)}
        for variant, program in programs.items():
            clients[variant] = lambda n, program=program: time_client(program, url, n)
        for measure in clients.values():
            measure(1)  # warm-up
        # The clients take turns in a few rounds, so that a drift of the
        # machine spreads over all of them instead of favouring one.
        rounds = max(1, min(4, count))
        times = {name: [] for name in clients}
        sizes = {}
        for turn in range(rounds):
            fetches = count // rounds + (1 if turn < count % rounds else 0)
            for name, measure in clients.items():
                batch, sizes[name] = measure(fetches)
                times[name] += batch
        figures = {}
        for name in clients:
            figures[name] = {"median_ms": statistics.median(times[name]), "min_ms": min(times[name]),
                             "bytes": sizes[name], "count": len(times[name])}
            log("http %-18s median %.3f ms, min %.3f ms, %d bytes, %d fetches" % (
                name, figures[name]["median_ms"], figures[name]["min_ms"], figures[name]["bytes"],
                figures[name]["count"]))
        return figures
    finally:
        server.kill()
        server.wait()


def serve_http(size):
    """The benchmark's HTTP server: prints its port, serves until killed."""
    BodyHandler.body = make_body(size)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), BodyHandler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


# ---------------------------------------------------------------------------
# Report


def git_state():
    try:
        head = subprocess.run(["git", "-C", SOURCE_DIR, "rev-parse", "--short", "HEAD"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().strip()
        changed = subprocess.run(["git", "-C", SOURCE_DIR, "status", "--porcelain", "--untracked-files=no"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().splitlines()
        return head + (" with %d changed files not committed" % len(changed) if changed else "")
    except OSError:
        return "unknown"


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


def verdict(ok):
    return "ok" if ok else "**over**"


def report_markdown(args, rows, idle, http, failures):
    lines = ["# Benchmark results", ""]
    lines.append("Run %s UTC on %d cores (load average %.1f at the start); code at %s; build `%s`%s." % (
        args.started.strftime("%Y-%m-%d %H:%M"), os.cpu_count() or 0, args.load_average, git_state(),
        os.path.relpath(args.build, SOURCE_DIR), ", quick set" if args.quick else ""))
    lines.append("")
    if rows:
        lines += ["## Log-in burst", "",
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
    if idle:
        lines += ["## Idle", "",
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
    if http:
        curl = http["curl"]["median_ms"]
        lines += ["## HTTP GET of 1 MiB", "",
                  "Median of %d fetches each from a loopback server (Python's ThreadingHTTPServer), "
                  "taking turns with curl on the same URL; target ratio %.1f." % (
                      http["curl"]["count"], TARGET_HTTP_RATIO), "",
                  "| client | client ms | curl ms | ratio | body bytes | verdict |",
                  "|---|---:|---:|---:|---:|---|"]
        names = {"httpclient": "httpGetUrl (plug-in build)", "httpclient_console": "httpGetUrl (console build)"}
        for variant in ("httpclient", "httpclient_console"):
            figure = http[variant]
            ratio = figure["median_ms"] / curl if curl > 0 else float("inf")
            ok = ratio <= TARGET_HTTP_RATIO and figure["bytes"] == HTTP_BODY_BYTES
            lines.append("| %s | %.2f | %.2f | %.2f | %d | %s |" % (
                names[variant], figure["median_ms"], curl, ratio, figure["bytes"], verdict(ok)))
        lines.append("")
    if failures:
        lines += ["## Not measured", ""] + ["- %s" % failure for failure in failures] + [""]
    return "\n".join(lines)


def all_targets_met(text):
    return "**over**" not in text and "## Not measured" not in text


# ---------------------------------------------------------------------------


def parse_arguments():
    parser = argparse.ArgumentParser(description="Benchmarks of the console client.")
    parser.add_argument("--build", default="build", help="CMake build directory holding bin/velt")
    parser.add_argument("--quick", action="store_true",
                        help="shorter set: 1,000 and 10,000 users, one run each, 10 s idle, 5 fetches")
    parser.add_argument("--sizes", help="comma-separated user counts for the burst (default 1000,10000,100000)")
    parser.add_argument("--modes", default="terminal,plain", help="burst and idle modes: terminal, plain or both")
    parser.add_argument("--repeat", type=int, help="runs per size and mode, median reported (default 3)")
    parser.add_argument("--timeout", type=float, default=120, help="seconds allowed for one burst")
    parser.add_argument("--idle-seconds", type=float, help="idle measurement length (default 60, quick 10)")
    parser.add_argument("--http-count", type=int, help="fetches per HTTP client (default 20, quick 5)")
    parser.add_argument("--poll-ms", type=float, default=2.0,
                        help="pause between two looks at the terminal's screen (default 2)")
    parser.add_argument("--only", help="comma-separated subset of burst, idle, http")
    parser.add_argument("--results", default=os.path.join(BENCH_DIR, "results.md"), help="markdown output file")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a target is missed")
    args = parser.parse_args()
    args.build = resolve_build(args.build)
    if args.sizes:
        args.sizes = [int(size.replace("_", "")) for size in args.sizes.split(",") if size]
    else:
        args.sizes = [1000, 10000] if args.quick else [1000, 10000, 100000]
    args.modes = [mode for mode in args.modes.split(",") if mode]
    for mode in args.modes:
        if mode not in ("terminal", "plain"):
            parser.error("unknown mode %r" % mode)
    if args.repeat is None:
        args.repeat = 1 if args.quick else 3
    if args.idle_seconds is None:
        args.idle_seconds = 10 if args.quick else 60
    if args.http_count is None:
        args.http_count = 5 if args.quick else 20
    args.only = set(args.only.split(",")) if args.only else {"burst", "idle", "http"}
    return args


def resolve_build(build):
    for candidate in (build, os.path.join(SOURCE_DIR, build)):
        if os.path.isdir(candidate):
            return os.path.abspath(candidate)
    return os.path.abspath(build)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--serve-http":
        serve_http(int(sys.argv[2]))
        return
    args = parse_arguments()
    TerminalClient.poll_interval = args.poll_ms / 1000
    args.started = datetime.datetime.now(datetime.timezone.utc)
    args.load_average = os.getloadavg()[0]
    velt = os.path.join(args.build, "bin", "velt")
    needs_velt = args.only & {"burst", "idle"}
    if needs_velt and not os.access(velt, os.X_OK):
        sys.exit("no %s: build first (cmake --build %s)" % (velt, args.build))
    if "terminal" in args.modes and needs_velt and shutil.which("tmux") is None:
        sys.exit("tmux is not installed (apt-get install -y tmux), or pass --modes plain")

    rows, idle, http, failures = [], {}, {}, []
    workdir = tempfile.mkdtemp(prefix="velt-bench-")
    try:
        if "burst" in args.only:
            rows, errors = burst_figures(velt, args.sizes, args.modes, args.repeat, args.timeout, workdir)
            failures += ["log-in burst, %s" % error for error in errors]
        if "idle" in args.only:
            try:
                idle_modes = args.modes + ([INPUT_ENDED] if "plain" in args.modes else [])
                idle = idle_figures(velt, args.idle_seconds, idle_modes, workdir)
            except BenchError as error:
                failures.append("%s" % error)
        if "http" in args.only:
            try:
                http = http_figures(args.build, args.http_count)
            except (BenchError, subprocess.TimeoutExpired) as error:
                failures.append("HTTP: %s" % error)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    text = report_markdown(args, rows, idle, http, failures)
    print(text)
    with open(args.results, "w") as out:
        out.write(text + "\n")
    if args.strict and not all_targets_met(text):
        sys.exit(1)


if __name__ == "__main__":
    main()
