"""Identify requests over loopback, one at a time, each answered with Identify
and UpdateDisplayName: against the interpreter, or against a CPython server
that answers the same requests with json.loads and json.dumps.
Usage: nivo_identify_bench.py client PORT COUNT | server PORT"""
import json
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "nivo"))
from nivo_peer import Peer, GREETING

REPLY = {"Port": 0, "IPAddress": "", "Vendor": "Tavrel Limited", "Language": "APL", "version": "15.0.32236",
         "Machine": socket.gethostname(), "arch": "Unicode/64", "Project": "", "Process": "python3", "User": "u",
         "pid": os.getpid(), "token": "{00000000-0000-4000-8000-000000000000}", "date": "Created: x",
         "platform": "Linux-64"}


def frame(data):
    return struct.pack(">I", len(data)) + data


def serve(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    print("ready", flush=True)
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    reader = conn.makefile("rb")
    conn.sendall(frame(GREETING))
    n = struct.unpack(">I", reader.read(4))[0]
    reader.read(n)
    while True:
        head = reader.read(4)
        if len(head) < 4:
            return
        msg = json.loads(reader.read(struct.unpack(">I", head)[0]).decode())
        if msg[0] == "Identify":
            conn.sendall(frame(json.dumps(["Identify", REPLY], ensure_ascii=False, separators=(",", ":")).encode()) +
                         frame(json.dumps(["UpdateDisplayName", {"displayName": ""}], separators=(",", ":")).encode()))


def client(port, count):
    peer = Peer(port)
    peer.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    request = frame(b'["Identify",{}]')
    start = time.perf_counter()
    for _ in range(count):
        peer.sock.sendall(request)
        while peer.receive()[0] != "UpdateDisplayName":
            pass
    print(int((time.perf_counter() - start) * 1000))
    peer.close()


if sys.argv[1] == "server":
    serve(int(sys.argv[2]))
else:
    client(int(sys.argv[2]), int(sys.argv[3]))
