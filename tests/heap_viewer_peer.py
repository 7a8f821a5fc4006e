# A heap viewer for the tests: listens on a free port, writes the port to a
# file once it listens, takes one connection and checks the record stream.
# Mode "read" prints a summary at the end of the stream; "stall" never reads.
import socket, struct, sys, time

mode, port_file = sys.argv[1], sys.argv[2]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
with open(port_file + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
import os
os.rename(port_file + ".tmp", port_file)
c, _ = s.accept()
if mode == "stall":
    c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    while True:
        time.sleep(60)  # killed by the test
data = b""
while True:
    b = c.recv(1 << 20)
    if not b:
        break
    data += b
records, at, problems = [], 0, []
while at < len(data):
    kind, n = data[at], data[at + 1]
    addrs = []
    for i in range(n):
        hi, lo = struct.unpack(">II", data[at + 2 + 8 * i: at + 10 + 8 * i])
        addrs.append(hi << 32 | lo)
    records.append((kind, addrs))
    at += 2 + 8 * n
if at != len(data):
    problems.append("cut record")
heads = [(k, len(a)) for k, a in records[:3]]
if heads != [(5, 0), (1, 1), (2, 1)]:
    problems.append("heads %r" % heads)
blocks = records[3:]
expect = 0
for k, a in blocks:
    if k not in (3, 4) or len(a) != 2 or a[0] != expect or a[1] < a[0]:
        problems.append("block %r at %d" % ((k, a), expect))
        break
    expect = a[1] + 1
used = sum(1 for k, _ in blocks if k == 3)
print("records ok" if not problems else "; ".join(problems), "used>100" if used > 100 else "used=%d" % used)
