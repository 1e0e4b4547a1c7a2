#!/usr/bin/env python3
"""Peers that drag an exchange out: HTTP servers slow at each phase, and a
hub or an HTTP server that is slow to read what it is sent.

Usage: serve_dragging.py http [--tls DIR NAME SAN] [--handshake-delay MS] [--read-hold MS]
       serve_dragging.py hub [--greeting TEXT] [--read-hold MS] [--rate BYTES] --out FILE

http answers GET /slow-head/MS with part of a status line, then the rest
MS later; GET /slow-body/MS with a head for ten bytes, five of them, then
the other five MS later. With --tls it serves over TLS with a certificate
made as serve_framed.py makes it, waiting --handshake-delay MS before the
handshake. A POST is read only after --read-hold MS, then in 64 KiB pieces
5 ms apart, and answered with the number of body bytes that arrived.

hub greets each connection with a $Lock and the --greeting, waits
--read-hold MS, then reads at most BYTES a second and appends everything to
FILE; its receive buffer is small, so that what a client sends waits in
the client rather than in the kernel.

Prints "port N" once listening; stops when its standard input closes.
"""
import argparse
import socket
import socketserver
import ssl
import time

from loopback_serving import serve_until_orphaned
from serve_framed import make_certificate


def sleep_ms(ms):
    time.sleep(ms / 1000.0)


class HttpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        options = self.server.options
        connection = self.request
        connection.settimeout(30)
        if self.server.tls:
            sleep_ms(options.handshake_delay)
            connection = self.server.tls.wrap_socket(connection, server_side=True)
        head = b""
        while b"\r\n\r\n" not in head:
            piece = connection.recv(4096)
            if not piece:
                return
            head += piece
        head, _, body = head.partition(b"\r\n\r\n")
        if head.startswith(b"POST"):
            self.answer_post(connection, head, body)
            return
        kind, _, ms = head.split(b" ")[1].decode().strip("/").partition("/")
        if kind == "slow-head":
            connection.sendall(b"HTTP/1.1 2")
            sleep_ms(int(ms))
            connection.sendall(b"00 OK\r\nContent-Length: 2\r\n\r\nok")
        elif kind == "slow-body":
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello")
            sleep_ms(int(ms))
            connection.sendall(b"world")

    def answer_post(self, connection, head, body):
        length = 0
        for line in head.split(b"\r\n"):
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        sleep_ms(self.server.options.read_hold)
        received = len(body)
        while received < length:
            piece = connection.recv(65536)
            if not piece:
                return
            received += len(piece)
            sleep_ms(5)
        answer = str(received).encode()
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(answer) + answer)


class SlowHubHandler(socketserver.BaseRequestHandler):
    def handle(self):
        options = self.server.options
        self.request.sendall(b"$Lock EXTENDEDPROTOCOL_velt_test Pk=dragging|" + options.greeting.encode())
        sleep_ms(options.read_hold)
        piece_size = max(1, options.rate // 100)
        with open(options.outfile, "ab") as out:
            while True:
                piece = self.request.recv(piece_size)
                if not piece:
                    return
                out.write(piece)
                out.flush()
                time.sleep(0.01)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["http", "hub"])
    parser.add_argument("--tls", nargs=3)
    parser.add_argument("--handshake-delay", type=int, default=0)
    parser.add_argument("--read-hold", type=int, default=0)
    parser.add_argument("--rate", type=int, default=4096)
    parser.add_argument("--greeting", default="")
    parser.add_argument("--out", dest="outfile")
    options = parser.parse_args()
    server = Server(("127.0.0.1", 0), HttpHandler if options.mode == "http" else SlowHubHandler,
                    bind_and_activate=False)
    if options.mode == "hub":
        # Accepted connections take this over.
        server.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    server.server_bind()
    server.server_activate()
    server.options = options
    server.tls = None
    if options.tls:
        cert, key = make_certificate(*options.tls)
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(cert, key)
    serve_until_orphaned(server)


if __name__ == "__main__":
    main()
