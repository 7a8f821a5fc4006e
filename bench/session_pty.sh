#!/bin/sh
# The session on a terminal: ⍳1e6 displayed in the session into a
# pseudo-terminal, from Enter until the next prompt is painted, against
# CPython printing the same lines to a pseudo-terminal. Both in one run.
# Usage: bench/session_pty.sh [path to tavrel]
T=${1:-build/tavrel}
/usr/bin/python3 - "$T" <<'PY'
import os, pty, select, sys, time, struct, fcntl, termios
tavrel = sys.argv[1]

def spawn(argv, env=None):
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env or dict(os.environ))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 50, 80, 0, 0))
    return pid, fd

def read_until(fd, marker, limit=120):
    buf = b''
    end = time.time() + limit
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.5)
        if not r:
            continue
        try:
            k = os.read(fd, 1 << 16)
        except OSError:
            break
        if not k:
            break
        buf = (buf + k)[-4096:]
        if marker in buf:
            return True
    return False

# the lines the session shows, as console mode writes them
import subprocess
env = dict(os.environ, MAXWS='256M')
text = subprocess.run([tavrel, '-q'], input='⍳1e6\n'.encode(), capture_output=True, env=env).stdout.decode()

best = {}
for run in range(3):
    pid, fd = spawn([tavrel], dict(os.environ, TAVREL_NOPOPUPS='1', MAXWS='256M'))
    read_until(fd, b'\x1b[?25h')
    time.sleep(0.2)
    os.write(fd, "0\r".encode())
    read_until(fd, b'\x1b[?25h')
    time.sleep(0.2)
    t = time.perf_counter()
    os.write(fd, "⍳1e6 ⋄ 'fini','shed'\r".encode())
    ok = read_until(fd, b'finished')
    best['tavrel'] = min(best.get('tavrel', 1e9), time.perf_counter() - t) if ok else best.get('tavrel', 1e9)
    os.kill(pid, 9); os.waitpid(pid, 0); os.close(fd)

    path = '/tmp/session_pty_bench_%d.txt' % os.getpid()
    open(path, 'w').write(text)
    t = time.perf_counter()
    pid, fd = spawn(['/usr/bin/python3', '-c', 'import sys\nsys.stdout.write(open(sys.argv[1]).read())\nprint()\nprint("finished")', path])
    read_until(fd, b'finished')
    best['python'] = min(best.get('python', 1e9), time.perf_counter() - t)
    os.waitpid(pid, 0); os.close(fd)
    os.unlink(path)
print("tavrel session, ⍳1e6 into a pty: %.3f s" % best['tavrel'])
print("CPython, the same lines into a pty: %.3f s" % best['python'])
print("ratio: %.2f" % (best['tavrel'] / best['python']))
PY
