#!/usr/bin/env python3
"""Serves made-up bodies over HTTP, or HTTPS with a certificate made here.

Usage: serve_framed.py [--tls DIR NAME SAN]

With --tls it makes a self-signed certificate DIR/NAME.pem (key NAME.key)
for the subjectAltName SAN with `openssl req`, links it into DIR/hashed/
under its subject hash (for SSL_CERT_DIR), and serves over TLS with it.

GET /KIND/N answers with the body bytes body(N), or text(N) when the last
part is "N.txt", framed as KIND says:

  length            Content-Length, then the server closes
  length-open       Content-Length, then the connection stays open
  chunked           chunks of varying size, the last chunk, close
  chunked-open      the same, then the connection stays open
  close             no framing: the close ends the body
  chunked-cut       a chunk announced longer than the N bytes sent, close
  chunked-bad       N bytes in chunks, a size line of no hex digits, open
  endless-size-line N bytes in chunks, then a size line that never ends
  huge-chunk        N bytes in chunks, then a size of 2^64-1 and data
  huge-length       Content-Length: 10^30, N bytes, close
  negative-length   Content-Length: -1, N bytes, close
  endless-head      a head whose fields never end (N is ignored)

"Open" and "never" last until the client goes away (or a minute passes).
GET /request answers the request line and fields as they came, and GET
/sni the name the client sent for SNI (empty for none). A POST gets its own
body back with Content-Length.

Prints "port N" once listening. Stops when its standard input closes (the
test that started it went away) or after a minute, whichever comes first.
"""
import http.server
import os
import ssl
import subprocess
import sys

from loopback_serving import serve_until_orphaned

# A client that never stops reading is cut off here, failing its test
# instead of hanging it.
STREAM_LIMIT = 256 << 20


def body(count):
    return bytes((i * 7 + i // 251) % 256 for i in range(count))


def text(count):
    letters = b"abcdefghijklmnopqrstuvwxyz"
    return bytes(letters[i % 26] for i in range(count))


def make_certificate(directory, name, san):
    cert = os.path.join(directory, name + ".pem")
    key = os.path.join(directory, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name,
                    "-addext", "subjectAltName=" + san], check=True, capture_output=True)
    subject_hash = subprocess.run(["openssl", "x509", "-noout", "-subject_hash", "-in", cert],
                                  check=True, capture_output=True, text=True).stdout.strip()
    hashed = os.path.join(directory, "hashed")
    os.makedirs(hashed, exist_ok=True)
    link = os.path.join(hashed, subject_hash + ".0")
    if not os.path.exists(link):
        os.symlink(cert, link)
    return cert, key


def chunks(data):
    """data as chunks of growing, uneven sizes."""
    out, at, size = [], 0, 1
    while at < len(data):
        piece = data[at:at + size]
        out.append(b"%x\r\n" % len(piece) + piece + b"\r\n")
        at += len(piece)
        size = size * 3 + 1 if size < 20000 else 1
    return b"".join(out)


class FramedHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        # The handshake runs here, in the connection's own thread, so that a
        # client that stalls or speaks plain text holds up no other one.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(30)
            self.request.do_handshake()
        super().setup()

    def log_message(self, *args):
        pass

    def head(self, *fields):
        self.wfile.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n" + b"".join(f + b"\r\n" for f in fields) + b"\r\n")

    def stay_open(self):
        """Waits until the client goes away."""
        self.wfile.flush()
        try:
            self.request.settimeout(60)
            while self.request.recv(4096):
                pass
        except (OSError, ValueError):
            pass

    def stream(self, piece):
        """Sends piece over and over until the client goes away."""
        try:
            for _ in range(STREAM_LIMIT // len(piece)):
                self.wfile.write(piece)
        except OSError:
            pass

    def answer(self, data):
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        if self.path.endswith("/request"):
            fields = "".join("%s: %s\r\n" % field for field in self.headers.items())
            self.answer(self.raw_requestline + fields.encode() + b"\r\n")
            return
        if self.path.endswith("/sni"):
            self.answer(getattr(self.request, "sni", "").encode())
            return
        # The console program sends the whole URL as the target.
        parts = self.path.split("/")
        count = parts[-1][:-4] if parts[-1].endswith(".txt") else parts[-1]
        if len(parts) < 3 or not count.isdigit():
            self.send_error(404)
            return
        kind = parts[-2]
        data = (text if parts[-1].endswith(".txt") else body)(int(count))
        self.close_connection = True
        if kind in ("length", "length-open"):
            self.head(b"Content-Length: %d" % len(data))
            self.wfile.write(data)
            if kind == "length-open":
                self.stay_open()
        elif kind in ("chunked", "chunked-open"):
            self.head(b"Transfer-Encoding: chunked")
            self.wfile.write(chunks(data) + b"0\r\n\r\n")
            if kind == "chunked-open":
                self.stay_open()
        elif kind == "close":
            self.head()
            self.wfile.write(data)
        elif kind == "chunked-cut":
            self.head(b"Transfer-Encoding: chunked")
            self.wfile.write(b"%x\r\n" % (len(data) + 10) + data)
        elif kind == "chunked-bad":
            self.head(b"Transfer-Encoding: chunked")
            self.wfile.write(chunks(data) + b"zz\r\nmore\r\n")
            self.stay_open()
        elif kind == "endless-size-line":
            self.head(b"Transfer-Encoding: chunked")
            self.wfile.write(chunks(data))
            self.stream(b"0" * 65536)
        elif kind == "huge-chunk":
            self.head(b"Transfer-Encoding: chunked")
            self.wfile.write(chunks(data) + b"ffffffffffffffff\r\n")
            self.stream(b"x" * 65536)
        elif kind == "huge-length":
            self.head(b"Content-Length: 1" + b"0" * 30)
            self.wfile.write(data)
        elif kind == "negative-length":
            self.head(b"Content-Length: -1")
            self.wfile.write(data)
        elif kind == "endless-head":
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            self.stream(b"X-Field: value\r\n" * 4096)
        else:
            self.send_error(404)

    def do_POST(self):
        self.answer(self.rfile.read(int(self.headers.get("Content-Length", "0"))))


class QuietServer(http.server.ThreadingHTTPServer):
    # Clients that fail the handshake on purpose are no news.
    def handle_error(self, request, client_address):
        pass


def main():
    server = QuietServer(("127.0.0.1", 0), FramedHandler)
    if len(sys.argv) == 5 and sys.argv[1] == "--tls":
        cert, key = make_certificate(sys.argv[2], sys.argv[3], sys.argv[4])
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)

        def note_server_name(connection, name, _context):
            connection.sni = name or ""

        context.sni_callback = note_server_name
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    serve_until_orphaned(server)


if __name__ == "__main__":
    main()
