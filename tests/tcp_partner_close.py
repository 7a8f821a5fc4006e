"""A TCPSocket whose partner goes (a close or a reset) is deleted while ⎕DQ
waits on it, after the data that came before has been handled, with or
without handlers. The partner is a Python peer on 127.0.0.1.
Usage: tcp_partner_close.py path/to/tavrel"""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading

BIN = sys.argv[1]
failures = []

SCRIPT = """\
∇ r←on m
r←1 ⋄ got,←3⊃m ⋄ →(~ack)/0 ⋄ 2 ⎕NQ'C' 'TCPSend' 'ack'
∇
got←'' ⋄ ack←{ack} ⋄ ev←{handlers}
'C'⎕WC(⊂'TCPSocket'),('RemoteAddr' '127.0.0.1')('RemotePort' {port}),ev ⋄ z←⎕DQ'C'
⎕←'got:',got,' exists:',⍕⎕NC'C'
"""


def peer(listener, after_ack, reset):
    """Sends hello, waits for the client's ack when asked to, then goes."""
    listener.settimeout(30)
    try:
        c, _ = listener.accept()
    except OSError:
        return
    c.settimeout(30)
    try:
        c.sendall(b"hello")
        if after_ack:
            got = b""
            while got != b"ack":
                b = c.recv(16)
                if not b:
                    break
                got += b
        if reset:
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    c.close()


# (what, handlers, client acks, partner resets, output wanted; None: any data)
CASES = [
    ("close after the data was handled", "⊂'Event' 'TCPRecv' 'on'", 1, False, "got:hello exists:0"),
    ("reset after the data was handled", "⊂'Event' 'TCPRecv' 'on'", 1, True, "got:hello exists:0"),
    ("close right after the data", "⊂'Event' 'TCPRecv' 'on'", 0, False, "got:hello exists:0"),
    ("close, no handlers", "⍬", 0, False, "got: exists:0"),
    ("reset, no handlers", "⍬", 0, True, "got: exists:0"),
]

with tempfile.TemporaryDirectory() as tmp:
    for what, handlers, ack, reset, want in CASES:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        t = threading.Thread(target=peer, args=(listener, ack, reset))
        t.start()
        path = os.path.join(tmp, "case.apl")
        with open(path, "w") as f:
            f.write(SCRIPT.format(handlers=handlers, ack=ack, port=port))
        try:
            r = subprocess.run([BIN, "-script", path], stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
            out = r.stdout.decode().strip().splitlines()
            if out[-1:] != [want]:
                failures.append("%s: got %r, want %r" % (what, out, want))
        except subprocess.TimeoutExpired:
            failures.append("%s: ⎕DQ did not return" % what)
        t.join(60)
        listener.close()

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
