"""A development environment's end of the protocol for the tests: frames of a
4-byte big-endian length and UTF-8 JSON, the greeting first."""
import json
import os
import socket
import struct
import time

GREETING = b"NIVO/1"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Peer:
    def __init__(self, port, proc=None, token=None, greeting=GREETING, deadline=float(os.environ.get("NIVO_TEST_DEADLINE", "30")),
                 sock=None):
        # the interpreter listens once it has started: retry until it does
        # (an interpreter that connected out hands over its socket instead)
        end = time.monotonic() + deadline
        self.sock = sock
        while sock is None:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port))
                break
            except ConnectionRefusedError:
                if proc is not None and proc.poll() is not None:
                    raise RuntimeError("the interpreter ended with %s" % proc.returncode)
                if time.monotonic() > end:
                    raise
                time.sleep(0.01)  # the polling step, not a wait for the other side
        self.sock.settimeout(deadline)
        self.buffer = b""
        self.greeting = self.read_frame()
        self.write_frame(greeting)
        if token is not None:
            self.write_frame(token.encode())

    def write_frame(self, data):
        self.sock.sendall(struct.pack(">I", len(data)) + data)

    def read_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def read_frame(self):
        (n,) = struct.unpack(">I", self.read_exact(4))
        return self.read_exact(n)

    def send(self, name, args=None):
        self.write_frame(json.dumps([name, args or {}], separators=(",", ":")).encode())

    def send_raw(self, text):
        self.write_frame(text if isinstance(text, bytes) else text.encode())

    def receive(self):
        return json.loads(self.read_frame().decode())

    def until(self, name, keep=None):
        """Messages up to the first called name, which is returned."""
        while True:
            m = self.receive()
            if m[0] == name:
                return m
            if keep is not None:
                keep.append(m)

    def closed(self):
        try:
            return self.sock.recv(1) == b""
        except (ConnectionResetError, socket.timeout):
            return True

    def close(self):
        self.sock.close()
