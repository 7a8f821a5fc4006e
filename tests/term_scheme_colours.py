# The session on a terminal draws in the session scheme's colours: 24-bit SGR
# when COLORTERM announces it, else the nearest 256-colour palette entry;
# bold as SGR 1. Usage: term_scheme_colours.py <tavrel>
import os, pty, select, shutil, struct, sys, tempfile

program = sys.argv[1]
folder = tempfile.mkdtemp(prefix="term_scheme")
os.makedirs(folder + "/tavrel")
# Session: red on navy; Numeric Constant: bold green
records = [(250, 0, 255, 0, 0), (250, 1, 0, 0, 128), (136, 0x28, 0, 255, 0)]
data = struct.pack("<I", len(records)) + b"".join(bytes(r) for r in records)
with open(folder + "/tavrel/HKEY_CURRENT_USER.reg", "w") as f:
    f.write('[Software\\TermScheme\\Colours]\n"SessionSchemeName"=sz:"Night"\n"Settings"=sz:"2"\n'
            '[Software\\TermScheme\\Colours\\Schemes\\Night]\n"Data"=hex:' + ",".join("%02x" % b for b in data) + "\n")


def run(colorterm):
    env = dict(os.environ, XDG_CONFIG_HOME=folder, INIFILE="HKEY_CURRENT_USER\\Software\\TermScheme",
               COLORTERM=colorterm, TERM="xterm")
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    out = b""

    def until(token):
        nonlocal out
        while token not in out:
            r, _, _ = select.select([fd], [], [], 60)
            if not r:
                return False
            try:
                b = os.read(fd, 65536)
            except OSError:
                return False
            if not b:
                return False
            out += b
        return True

    until(b"      ")
    os.write(fd, b"1+1\r")
    until(b"2")
    os.write(fd, b")off\r")
    while True:
        try:
            b = os.read(fd, 65536)
        except OSError:
            break
        if not b:
            break
        out += b
    os.waitpid(pid, 0)
    return out


failures = []
cases = [
    ("truecolor", [b"\x1b[0;1;38;2;0;255;0;48;2;0;0;128m1", b"\x1b[0;38;2;255;0;0;48;2;0;0;128m2"]),
    ("", [b"\x1b[0;1;38;5;46;48;5;18m1", b"\x1b[0;38;5;196;48;5;18m2"]),
]
for colorterm, wanted in cases:
    out = run(colorterm)
    for w in wanted:
        if w not in out:
            failures.append("%r: %r not written" % (colorterm, w))
shutil.rmtree(folder)
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
