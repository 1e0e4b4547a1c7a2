"""What every Python server of the tests shares: how it tells its port and
when it stops."""
import sys
import threading


def serve_until_orphaned(server):
    """Prints "port N", then serves until standard input closes (the test
    that started it went away) or a minute has passed."""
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
