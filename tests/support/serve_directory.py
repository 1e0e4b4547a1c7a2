#!/usr/bin/env python3
"""Serves one directory over HTTP on 127.0.0.1 at an ephemeral port; request
targets may be paths or absolute URLs.

Prints "port N" once listening. Stops when its standard input closes (the
test that started it went away) or after a minute, whichever comes first.
"""
import functools
import http.server
import sys
import urllib.parse

from loopback_serving import serve_until_orphaned


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def parse_request(self):
        # A request target in absolute form ("GET http://host:port/path"),
        # which HTTP/1.1 servers must accept, names the same file as its path.
        if not super().parse_request():
            return False
        parts = urllib.parse.urlsplit(self.path)
        if parts.scheme in ("http", "https"):
            self.path = urllib.parse.urlunsplit(("", "", parts.path or "/", parts.query, ""))
        return True


def main():
    directory = sys.argv[1]
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    serve_until_orphaned(server)


if __name__ == "__main__":
    main()
