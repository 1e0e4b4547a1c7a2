#!/usr/bin/env python3
"""Puts TLS in front of a plain TCP server on loopback, as TLS hubs do.

Usage: tls_front.py DIR NAME TARGET_PORT [PAUSE]

Makes a self-signed certificate DIR/NAME.pem (key NAME.key) with
`openssl req`, writes its keyprint, "SHA256/" and the base32 SHA-256 of the
certificate's DER without padding, to DIR/NAME.kp, then takes TLS
connections and relays each one's plain bytes to and from its own
connection to 127.0.0.1:TARGET_PORT. A client that fails the handshake is
dropped without the target hearing of it. With PAUSE, the relay stops
reading from a client for PAUSE seconds once 64 KiB of its bytes have
passed, as a hub that falls behind does, so that the client's socket fills.

Prints "port N" once listening. Stops when its standard input closes (the
test that started it went away) or after a minute, whichever comes first.
"""
import base64
import hashlib
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

from loopback_serving import serve_until_orphaned


def make_certificate(directory, name):
    cert = os.path.join(directory, name + ".pem")
    key = os.path.join(directory, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name],
                   check=True, capture_output=True)
    with open(cert) as pem:
        der = ssl.PEM_cert_to_DER_cert(pem.read())
    keyprint = "SHA256/" + base64.b32encode(hashlib.sha256(der).digest()).decode().rstrip("=")
    with open(os.path.join(directory, name + ".kp"), "w") as out:
        out.write(keyprint)
    return cert, key


PAUSE_AFTER = 64 << 10


def pump(source, sink, pause=0):
    passed = 0
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
            passed += len(data)
            if pause and passed >= PAUSE_AFTER:
                time.sleep(pause)
                pause = 0
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class FrontHandler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            self.request.settimeout(30)
            secure = self.server.context.wrap_socket(self.request, server_side=True)
            secure.settimeout(None)
        except (OSError, ssl.SSLError):
            return
        behind = socket.create_connection(("127.0.0.1", self.server.target))
        back = threading.Thread(target=pump, args=(behind, secure), daemon=True)
        back.start()
        pump(secure, behind, self.server.pause)
        back.join(5)
        secure.close()
        behind.close()


class FrontServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    directory, name, target = sys.argv[1], sys.argv[2], int(sys.argv[3])
    pause = float(sys.argv[4]) if len(sys.argv) > 4 else 0
    cert, key = make_certificate(directory, name)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = FrontServer(("127.0.0.1", 0), FrontHandler)
    server.context = context
    server.target = target
    server.pause = pause
    serve_until_orphaned(server)


if __name__ == "__main__":
    main()
