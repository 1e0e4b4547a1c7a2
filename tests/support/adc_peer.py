#!/usr/bin/env python3
"""A second ADC client for the tests: logs in to a hub as a guest, prints
what happens as plain lines and does what it is told on standard input.

    adc_peer.py HOST PORT NICK PID CID [DESCRIPTION [SHARE]]

PID and CID are base32 (the test computes CID = Tiger(PID)). Printed:
"LOGGED IN", "PUBLIC nick text", "ACTION nick text", "PRIVATE nick text", "JOIN nick",
"PART nick", "STATUS code text", "CLOSED". Commands, one a line:
"say TEXT", "pm NICK TEXT", "raw LINE", "quit". Texts are printed and
taken with "\\n" for a line break and "\\\\" for a backslash.
"""
import os
import select
import socket
import sys


def escape(text):
    return text.replace("\\", "\\\\").replace(" ", "\\s").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            out.append({"s": " ", "n": "\n", "\\": "\\"}.get(text[i], text[i]))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def shown(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def taken(text):
    return text.replace("\\n", "\n").replace("\\\\", "\\")


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Peer:
    def __init__(self, host, port, nick, pid, cid, description, share):
        self.sock = socket.create_connection((host, port), timeout=5)
        self.sock.setblocking(False)
        self.nick, self.pid, self.cid = nick, pid, cid
        self.description, self.share = description, share
        self.sid = None
        self.nicks = {}
        self.buffer = b""
        self.commands = b""
        self.send("HSUP ADBASE ADTIGR")

    def send(self, line):
        self.sock.sendall((line + "\n").encode("utf-8"))

    def sid_of(self, nick):
        for sid, known in self.nicks.items():
            if known == nick:
                return sid
        return None

    def on_line(self, line):
        words = line.split(" ")
        head = words[0]
        if head == "ISID":
            self.sid = words[1]
            self.send("BINF %s ID%s PD%s NI%s DE%s SS%s SF1 SL1 HN1 HR0 HO0 VEpeer\\s1"
                      % (self.sid, self.cid, self.pid, escape(self.nick), escape(self.description), self.share))
        elif head == "BINF":
            sid = words[1]
            fields = {w[:2]: unescape(w[2:]) for w in words[2:]}
            if "NI" in fields:
                if sid not in self.nicks:
                    say("JOIN " + fields["NI"])
                self.nicks[sid] = fields["NI"]
            if sid == self.sid:
                say("LOGGED IN")
        elif head == "IQUI":
            nick = self.nicks.pop(words[1], None)
            if nick is not None:
                say("PART " + nick)
        elif head == "BMSG":
            kind = "ACTION" if "ME1" in words[3:] else "PUBLIC"
            say("%s %s %s" % (kind, self.nicks.get(words[1], words[1]), shown(unescape(words[2]))))
        elif head in ("EMSG", "DMSG"):
            if words[1] != self.sid:
                say("PRIVATE %s %s" % (self.nicks.get(words[1], words[1]), shown(unescape(words[3]))))
        elif head == "ISTA":
            say("STATUS %s %s" % (words[1], shown(unescape(words[2]) if len(words) > 2 else "")))

    def on_command(self, command):
        verb, _, rest = command.partition(" ")
        if verb == "say":
            self.send("BMSG %s %s" % (self.sid, escape(taken(rest))))
        elif verb == "pm":
            nick, _, text = rest.partition(" ")
            to = self.sid_of(nick)
            if to:
                self.send("EMSG %s %s %s PM%s" % (self.sid, to, escape(taken(text)), self.sid))
            else:
                say("NO USER " + nick)
        elif verb == "raw":
            self.send(rest)
        elif verb == "quit":
            return False
        return True

    def run(self):
        while True:
            ready, _, _ = select.select([self.sock, sys.stdin], [], [])
            if sys.stdin in ready:
                # Read from the descriptor, not through sys.stdin's buffer,
                # which would hide a second line from select.
                data = os.read(sys.stdin.fileno(), 65536)
                if not data:
                    return
                self.commands += data
                while b"\n" in self.commands:
                    command, self.commands = self.commands.split(b"\n", 1)
                    if not self.on_command(command.decode("utf-8")):
                        return
            if self.sock in ready:
                data = self.sock.recv(65536)
                if not data:
                    say("CLOSED")
                    return
                self.buffer += data
                while b"\n" in self.buffer:
                    line, self.buffer = self.buffer.split(b"\n", 1)
                    if line:
                        self.on_line(line.decode("utf-8", "replace"))


def main():
    args = sys.argv[1:]
    description = args[5] if len(args) > 5 else ""
    share = args[6] if len(args) > 6 else "0"
    Peer(args[0], int(args[1]), args[2], args[3], args[4], description, share).run()


if __name__ == "__main__":
    main()
