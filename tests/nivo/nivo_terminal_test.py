"""A development environment attached to a session on a terminal: its lines
run as if typed there and the output reaches it; the keyboard still works.
Usage: nivo_terminal_test.py path/to/tavrel"""
import atexit
import os
import pty
import select
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nivo_peer import Peer, free_port

BIN = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


port = free_port()
env = dict(os.environ, TERM="xterm", NIVO_INIT="SERVE:%d" % port)
pid, fd = pty.fork()
if pid == 0:
    os.execve(BIN, [BIN], env)
screen = b""


def until(token):
    global screen
    while token not in screen:
        r, _, _ = select.select([fd], [], [], 60)
        if not r:
            return False
        try:
            b = os.read(fd, 65536)
        except OSError:
            return False
        if not b:
            return False
        screen += b
    return True


class Proc:
    def poll(self):
        return None


# the protocol listens once the session has started


reaped = False


def leave_nothing_behind():
    # only while the child is ours: a reaped id may name another process
    if not reaped:
        os.kill(pid, 9)
        os.waitpid(pid, 0)


atexit.register(leave_nothing_behind)
peer = Peer(port, Proc())
peer.send("Execute", {"text": "2+3\n", "trace": 0})
out = []
while True:
    m = peer.receive()
    if m[0] == "AppendSessionOutput":
        out.append(m[1]["result"])
        if "5" in "".join(out):
            break
check("client's line", "".join(out).strip(), "5")
check("shown on the terminal", until(b"5"), True)
# the keyboard's lines still run, and their output reaches the client too
os.write(fd, "⍳3\r".encode())
out = []
while True:
    m = peer.receive()
    if m[0] == "AppendSessionOutput":
        out.append(m[1]["result"])
        if "1 2 3" in "".join(out):
            break
check("typed line", "1 2 3" in "".join(out), True)
peer.send("Exit", {"code": 2})
peer.until("Disconnect")
_, status = os.waitpid(pid, 0)
reaped = True
check("exit", os.WEXITSTATUS(status), 2)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
