#!/usr/bin/env python3
"""A scripted NMDC hub on loopback for the benchmarks.

It accepts one client, sends the lock, answers the client's ValidateNick with
its Hello, then sends a log-in burst of N "$MyINFO" lines in one go followed
by the chat line "<bench> burst-done|". After that it stays quiet, reading
and discarding whatever the client sends, until its standard input closes.

Control lines on standard output, one per event, times from the system-wide
monotonic clock in nanoseconds (the same clock as Python's time.monotonic_ns
in any other process on this machine):

    PORT <port>
    CONNECTED <ns>
    NICK <nick>
    BURST <ns>        just before the first burst byte is sent
    SENT <ns> <bytes> once the last burst byte has been handed to the socket

Python 3 standard library only.
"""

import argparse
import random
import re
import socket
import sys
import threading
import time

LOCK = b"$Lock EXTENDEDPROTOCOLabc Pk=bench|"
DONE_LINE = b"<bench> burst-done|"

# A few description texts and share sizes so that the lines differ in length
# like a real hub's do; every line stays within 70 to 100 bytes.
DESCRIPTIONS = ["desc", "", "hi all", "files", "bench", "mp3s"]
SHARES = [0, 123456789, 98765, 5000000000, 42, 1234567890]


def myinfo_line(index):
    desc = DESCRIPTIONS[index % len(DESCRIPTIONS)]
    share = SHARES[(index // len(DESCRIPTIONS)) % len(SHARES)]
    return ("$MyINFO $ALL user%05d %s<tag V:1,M:A,H:1/0/0,S:5>$ $LAN(T3)\x01$"
            "user@example.invalid$%d$|" % (index, desc, share)).encode("latin-1")


def build_burst(users, seed=1):
    """The N MyINFO lines in a fixed shuffled order, then the chat line."""
    order = list(range(users))
    random.Random(seed).shuffle(order)
    return b"".join(myinfo_line(i) for i in order) + DONE_LINE


def report(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


VALIDATE_NICK = re.compile(rb"\$ValidateNick ([^|]*)\|")


def read_validated_nick(conn):
    """The nick of the client's "$ValidateNick", or None if it hangs up first."""
    buffer = b""
    while True:
        found = VALIDATE_NICK.search(buffer)
        if found:
            return found.group(1)
        chunk = conn.recv(65536)
        if not chunk:
            return None
        buffer += chunk


def drain_forever(conn):
    # The client's own sends ($Version, $GetNickList, $MyINFO) must never
    # fill the socket, so something keeps reading them.
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def serve(users, seed):
    burst = build_burst(users, seed)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    report("PORT %d" % listener.getsockname()[1])

    conn, _ = listener.accept()
    listener.close()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    report("CONNECTED %d" % time.monotonic_ns())
    conn.sendall(LOCK)

    nick = read_validated_nick(conn)
    if nick is None:
        report("EOF")
        return
    report("NICK %s" % nick.decode("latin-1"))
    conn.sendall(b"$Hello " + nick + b"|")

    threading.Thread(target=drain_forever, args=(conn,), daemon=True).start()
    report("BURST %d" % time.monotonic_ns())
    conn.sendall(burst)
    report("SENT %d %d" % (time.monotonic_ns(), len(burst)))

    # Quiet from here on: the connection stays up until the driver closes
    # our standard input.
    sys.stdin.read()
    conn.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--users", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    serve(args.users, args.seed)


if __name__ == "__main__":
    main()
