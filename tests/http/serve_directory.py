#!/usr/bin/env python3
"""Serves one directory over HTTP on 127.0.0.1 at an ephemeral port.

Prints "port N" once listening. Stops when its standard input closes (the
test that started it went away) or after a minute, whichever comes first.
"""
import functools
import http.server
import sys
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    directory = sys.argv[1]
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("port %d" % server.server_address[1], flush=True)

    def stop_when_orphaned():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=stop_when_orphaned, daemon=True).start()
    deadline = threading.Timer(60, server.shutdown)
    deadline.daemon = True
    deadline.start()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
