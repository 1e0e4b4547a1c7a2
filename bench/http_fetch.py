#!/usr/bin/env python3
"""HTTP: the client's GET of a 1 MiB body against curl.

    python3 bench/http_fetch.py --build build --http-count 20

Both builds of the HTTP client (the plug-in's URL rules and the console
program's copy, bin/http_get and bin/http_get_console) fetch from a loopback
server, taking turns with curl on the same URL in the same run.
"""

import glob
import http.server
import os
import shutil
import statistics
import subprocess
import sys

from benchlib import BENCH_DIR, SOURCE_DIR, BenchError, log, run_alone, verdict

TARGET_HTTP_RATIO = 1.2

HTTP_BODY_BYTES = 1 << 20


def add_arguments(parser):
    parser.add_argument("--http-count", type=int, help="fetches per HTTP client (default 20, quick 5)")


def configure(args):
    if args.http_count is None:
        args.http_count = 5 if args.quick else 20


def measure(args, workdir):
    try:
        return http_figures(args.build, args.http_count), []
    except (BenchError, subprocess.TimeoutExpired) as error:
        return {}, ["HTTP: %s" % error]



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


def report(args, http):
    if not http:
        return []
    curl = http["curl"]["median_ms"]
    lines = ["## HTTP GET of 1 MiB", "",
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
    return lines


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--serve-http":
        serve_http(int(sys.argv[2]))
    else:
        run_alone(sys.modules[__name__])
