#!/usr/bin/env python3
"""Serves one directory over HTTP on 127.0.0.1 at an ephemeral port.

Prints "port N" once listening. Stops when its standard input closes (the
test that started it went away) or after a minute, whichever comes first.
"""
import functools
import http.server
import sys

from loopback_serving import serve_until_orphaned


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    directory = sys.argv[1]
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    serve_until_orphaned(server)


if __name__ == "__main__":
    main()
