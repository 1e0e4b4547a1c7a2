#!/usr/bin/env python3
"""HTTP: the client's GET of a 1 MiB body against curl.

    python3 bench/http_fetch.py --build build --http-count 20

The HTTP client under both owners' URL rules (the plug-in's, bin/http_get,
and the console program's, bin/http_get --console) fetches from loopback
servers, taking turns with curl on the same URL in the same run:

- Python's http.server, the body with a Content-Length;
- nginx (apt-get install -y nginx), run in the foreground from a directory
  of its own with its own configuration: the body as a static file (with a
  Content-Length), the same file through SSI (which drops the length, so
  nginx sends it in chunks), and both again over TLS with a self-signed
  certificate made for the run, which curl gets with --cacert and our
  client through SSL_CERT_FILE.

Cases whose server is missing (no nginx) are reported as not measured.
"""

import glob
import http.server
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time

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
        program = http_get_program(args.build)
        programs = {"httpclient": [program], "httpclient_console": [program, "--console"]}
    except BenchError as error:
        return {}, ["HTTP: %s" % error]
    figures, failures = {}, []
    try:
        with PythonServer() as server:
            figures["python"] = http_figures(programs, server.url("/body.bin"), args.http_count)
    except (BenchError, subprocess.TimeoutExpired) as error:
        failures.append("HTTP from Python's server: %s" % error)
    try:
        with Nginx(os.path.join(workdir, "nginx")) as nginx:
            for case, url in nginx.urls().items():
                figures[case] = http_figures(programs, url, args.http_count, nginx.certificate if "tls" in case else None)
    except (BenchError, subprocess.TimeoutExpired) as error:
        failures.append("HTTP from nginx: %s" % error)
    return figures, failures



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


def http_get_program(build):
    """bin/http_get when the build made it, otherwise built here by hand
    against the build's static libraries."""
    program = "http_get"
    source = os.path.join(BENCH_DIR, "http_get.cpp")
    built = os.path.join(build, "bin", program)
    if newer_than(built, [source]):
        return built
    libraries = ("httpclient", "tcplink", "tlsstream", "veltcommon", "veltplatform")
    archives = [find_archive(build, name) for name in libraries]
    if None in archives:
        cmake = subprocess.run(["cmake", "--build", build, "--target"] + list(libraries),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        archives = [find_archive(build, name) for name in libraries]
        if None in archives:
            raise BenchError("the build has no static library %s:\n%s" % (
                "httpclient", cmake.stdout.decode(errors="replace")[-2000:]))
    out_dir = os.path.join(build, "bench-by-hand")
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, program)
    if newer_than(target, [source] + archives):
        return target
    command = [cxx_compiler(build), "-std=c++17", "-O2", "-Wall", "-Wextra", "-I", SOURCE_DIR,
               source, "-o", target] + archives + ["-lssl", "-lcrypto", "-ldl"]
    log("http: building %s by hand" % program)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise BenchError("building %s failed:\n%s" % (program, result.stdout.decode(errors="replace")))
    return target


def time_client(program, url, count, certificate):
    """Milliseconds of each of count fetches by one run of program, and the
    body size of the last."""
    environment = dict(os.environ)
    if certificate:
        environment["SSL_CERT_FILE"] = certificate
    result = subprocess.run(program + [url, str(count)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60 + count * 15, env=environment)
    times, size = [], None
    for line in result.stdout.decode(errors="replace").splitlines():
        parts = line.split()
        if len(parts) == 6 and parts[0] == "fetch":
            times.append(float(parts[2]))
            size = int(parts[4])
    if result.returncode != 0 or len(times) != count:
        raise BenchError("%s failed:\n%s" % (" ".join(program), result.stdout.decode(errors="replace")))
    return times, size


def time_curl(url, count, certificate):
    trust = ["--cacert", certificate] if certificate else []
    times, size = [], None
    for _ in range(count):
        result = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total} %{size_download}"] + trust + [url],
                                stdout=subprocess.PIPE, timeout=60)
        if result.returncode != 0:
            raise BenchError("curl %s failed with status %d" % (url, result.returncode))
        seconds, size = result.stdout.decode().split()
        times.append(float(seconds) * 1000)
    return times, int(size)


def http_figures(programs, url, count, certificate=None):
    """Median and best time of each client on url: curl and both builds."""
    if shutil.which("curl") is None:
        raise BenchError("curl is not installed (apt-get install -y curl)")
    clients = {"curl": lambda n: time_curl(url, n, certificate)}
    for variant, program in programs.items():
        clients[variant] = lambda n, program=program: time_client(program, url, n, certificate)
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
        log("http %-40s %-18s median %.3f ms, min %.3f ms, %d bytes, %d fetches" % (
            url, name, figures[name]["median_ms"], figures[name]["min_ms"], figures[name]["bytes"],
            figures[name]["count"]))
    return figures


class PythonServer:
    """The Python server below in a process of its own, as a real one would
    be: in a thread of this process its close would wait on this
    interpreter's lock."""

    def __enter__(self):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve-http",
                                         str(HTTP_BODY_BYTES)], stdout=subprocess.PIPE)
        self.port = int(self.process.stdout.readline())
        return self

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def __exit__(self, *exception):
        self.process.kill()
        self.process.wait()


NGINX_CONFIG = """daemon off;
master_process off;
worker_processes 1;
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {dir}/body;
    proxy_temp_path {dir}/proxy;
    fastcgi_temp_path {dir}/fastcgi;
    uwsgi_temp_path {dir}/uwsgi;
    scgi_temp_path {dir}/scgi;
    default_type application/octet-stream;
    sendfile on;
    server {{
        listen 127.0.0.1:{plain};
        listen 127.0.0.1:{tls} ssl;
        ssl_certificate {dir}/cert.pem;
        ssl_certificate_key {dir}/key.pem;
        root {dir}/www;
        location /chunked/ {{
            ssi on;
            ssi_types *;
        }}
    }}
}}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_listening(port, process, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


class Nginx:
    """nginx in the foreground on two free loopback ports, plain and TLS,
    everything it needs under directory."""

    def __init__(self, directory):
        self.directory = directory
        self.certificate = os.path.join(directory, "cert.pem")

    def __enter__(self):
        program = shutil.which("nginx") or ("/usr/sbin/nginx" if os.access("/usr/sbin/nginx", os.X_OK) else None)
        if program is None:
            raise BenchError("nginx is not installed (apt-get install -y nginx)")
        if shutil.which("openssl") is None:
            raise BenchError("openssl is not installed (apt-get install -y openssl)")
        www = os.path.join(self.directory, "www")
        os.makedirs(os.path.join(www, "chunked"))
        # nginx may read as another user than the one that made the files.
        for path in (os.path.dirname(self.directory), self.directory, www, os.path.join(www, "chunked")):
            os.chmod(path, 0o755)
        body = make_body(HTTP_BODY_BYTES)
        for name in ("body.bin", "chunked/body.bin"):
            with open(os.path.join(www, name), "wb") as out:
                out.write(body)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", os.path.join(self.directory, "key.pem"), "-out", self.certificate,
                        "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                       check=True, capture_output=True)
        self.plain, self.tls = free_port(), free_port()
        config = os.path.join(self.directory, "nginx.conf")
        with open(config, "w") as out:
            out.write(NGINX_CONFIG.format(dir=self.directory, plain=self.plain, tls=self.tls))
        self.process = subprocess.Popen([program, "-p", self.directory, "-c", config, "-e",
                                         os.path.join(self.directory, "error.log")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        if not (wait_listening(self.plain, self.process) and wait_listening(self.tls, self.process)):
            self.__exit__()
            raise BenchError("nginx did not start: %s" % self.error_log())
        return self

    def error_log(self):
        try:
            with open(os.path.join(self.directory, "error.log")) as log_file:
                return log_file.read()[-2000:]
        except OSError:
            return "(no error log)"

    def urls(self):
        plain = "http://127.0.0.1:%d" % self.plain
        tls = "https://127.0.0.1:%d" % self.tls
        return {"nginx-length": plain + "/body.bin", "nginx-chunked": plain + "/chunked/body.bin",
                "nginx-tls-length": tls + "/body.bin", "nginx-tls-chunked": tls + "/chunked/body.bin"}

    def __exit__(self, *exception):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def serve_http(size):
    """The benchmark's HTTP server: prints its port, serves until killed."""
    BodyHandler.body = make_body(size)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), BodyHandler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


CASE_NAMES = {
    "python": "Python http.server, Content-Length",
    "nginx-length": "nginx, Content-Length",
    "nginx-chunked": "nginx, chunked",
    "nginx-tls-length": "nginx over TLS, Content-Length",
    "nginx-tls-chunked": "nginx over TLS, chunked",
}
CLIENT_NAMES = {"httpclient": "plug-in rules", "httpclient_console": "console rules"}


def report(args, http):
    if not http:
        return []
    count = next(iter(http.values()))["curl"]["count"]
    lines = ["## HTTP GET of 1 MiB", "",
             "Median of %d fetches each from loopback servers, taking turns with curl (`%%{time_total}`) on the "
             "same URL; target ratio %.1f." % (count, TARGET_HTTP_RATIO), "",
             "| server, framing | httpGetUrl | client ms | curl ms | ratio | body bytes | verdict |",
             "|---|---|---:|---:|---:|---:|---|"]
    for case, name in CASE_NAMES.items():
        if case not in http:
            continue
        curl = http[case]["curl"]["median_ms"]
        for variant, client in CLIENT_NAMES.items():
            figure = http[case][variant]
            ratio = figure["median_ms"] / curl if curl > 0 else float("inf")
            ok = ratio <= TARGET_HTTP_RATIO and figure["bytes"] == HTTP_BODY_BYTES
            lines.append("| %s | %s | %.2f | %.2f | %.2f | %d | %s |" % (
                name, client, figure["median_ms"], curl, ratio, figure["bytes"], verdict(ok)))
    lines.append("")
    return lines


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--serve-http":
        serve_http(int(sys.argv[2]))
    else:
        run_alone(sys.modules[__name__])
