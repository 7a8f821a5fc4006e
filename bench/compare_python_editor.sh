#!/bin/sh
# Opening a long function in an edit window and fixing it again (EP), timed
# through a pseudo-terminal from the keys to the prompt, against CPython
# compiling a module of as many lines, in the same run. Best of 5. A function
# holds at most 4095 lines with its header (and 65535 bytes of code): 10,000
# lines do not fit, so the comparison runs at the largest function there is.
# Usage: bench/compare_python_editor.sh [path to tavrel]
T=${1:-build/tavrel}
/usr/bin/python3 - "$T" <<'PY'
import os, pty, select, sys, time

prog = sys.argv[1]
LINES = 4094  # lines after the header: 4095 in all

def read_until(fd, marker, timeout=60):
    buf = b""
    end = time.time() + timeout
    while marker not in buf:
        r, _, _ = select.select([fd], [], [], max(0, end - time.time()))
        if not r:
            raise SystemExit("timed out waiting for %r" % marker)
        buf += os.read(fd, 65536)
    return buf

pid, fd = pty.fork()
if pid == 0:
    os.environ["MaxRirorezs"] = "0"
    os.execv(prog, [prog])
import fcntl, struct, termios
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
read_until(fd, b"\x1b[2J")  # the pane is up: the terminal is raw
# one constant for every line: a function names at most 4095 names and
# constants, so a new constant on each line would not fit
os.write(fd, ("'READY',⍕⎕NC ⎕FX 'r←big x' 'r←x',(%d⍴⊂'r←r+1')\r" % (LINES - 1)).encode())
read_until(fd, "READY3".encode())
EP = "\uf804".encode()
best = None
for _ in range(5):
    t = time.perf_counter()
    os.write(fd, b")ED big\r")
    read_until(fd, b" big (Function)")
    os.write(fd, EP)
    # the session is painted again: the prompt line of the command shows
    read_until(fd, b")ED big")
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
os.write(fd, "⊃big 1\r".encode())
read_until(fd, str(LINES).encode())
os.write(fd, b")off\r")
os.waitpid(pid, 0)
print("tavrel: open and fix a %d-line function, ms: %.1f" % (LINES + 1, best * 1000))

# as many lines: the def and one line for each of the function's
src = "def big(x):\n    r = x\n" + "    r = r + 1\n" * (LINES - 2) + "    return r\n"
best = None
for _ in range(5):
    t = time.perf_counter()
    compile(src, "big.py", "exec")
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
print("CPython: compile a %d-line module, ms: %.1f" % (src.count("\n"), best * 1000))
PY
