#!/bin/bash
# TCPSocket transfer against CPython over the loopback, in the same run:
# 100 MB sent Raw between two TCPSocket objects of one workspace and received
# whole, against sendall and recv_into on a socket pair; 1e4 small arrays sent
# APL-style, against 1e4 pickled lists with a length prefix. Each figure is
# the best of three rounds, timed inside each program.
# Usage: compare_python_tcp.sh [path/to/tavrel]
set -eu
BIN=${1:-"$(dirname "$0")/../build/tavrel"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat >"$TMP/bench.apl" <<'APL'
∇ r←recv m
  got+←≢3⊃m ⋄ r←0
  →(got<want)/0 ⋄ ⎕NQ'W' 'Close'
∇
∇ r←arr m
  got+←1 ⋄ r←0
  →(got<want)/0 ⋄ ⎕NQ'W' 'Close'
∇
∇ r←conn m
  r←0 ⋄ ⎕NQ'W' 'Close'
∇
∇ pair style;p
  'S'⎕WC'TCPSocket' ('LocalPort' 0) ('LocalAddr' '127.0.0.1') ('Style' style) ('Event' 'TCPRecv' ((1+style≡'Apl')⊃'recv' 'arr'))
  p←S.LocalPort ⋄ 'W'⎕WC'Form'
  'C'⎕WC'TCPSocket' ('RemoteAddr' '127.0.0.1') ('RemotePort' p) ('Style' style) ('Event' 'TCPConnect' 'conn')
  ⎕DQ'W'
∇
∇ r←raw n;t
  pair 'Raw' ⋄ got←0 ⋄ want←n ⋄ 'W'⎕WC'Form'
  t←⎕AI[3] ⋄ 2 ⎕NQ'C' 'TCPSend' d ⋄ ⎕DQ'W' ⋄ r←⎕AI[3]-t
  ⎕EX'S' 'C'
∇
∇ r←apl n;t;i
  pair 'Apl' ⋄ got←0 ⋄ want←n ⋄ 'W'⎕WC'Form'
  t←⎕AI[3]
  :For i :In ⍳n ⋄ 2 ⎕NQ'C' 'TCPSend' (i 'ab' (1 2 3)) ⋄ :EndFor
  ⎕DQ'W' ⋄ r←⎕AI[3]-t
  ⎕EX'S' 'C'
∇
d←100000000⍴¯129+⍳256
⎕←'raw ',⍕⌊/raw¨3⍴≢d
⎕←'apl ',⍕⌊/apl¨3⍴10000
APL

cat >"$TMP/bench.py" <<'PY'
import pickle, socket, struct, threading, time

def pair():
    l = socket.socket(); l.bind(('127.0.0.1', 0)); l.listen(1)
    c = socket.create_connection(l.getsockname()); s, _ = l.accept(); l.close()
    return c, s

def raw(data):
    c, s = pair(); n = len(data)
    buf = bytearray(1 << 20); mv = memoryview(buf)
    t = time.perf_counter()
    th = threading.Thread(target=c.sendall, args=(data,)); th.start()
    got = 0
    while got < n:
        got += s.recv_into(mv)
    th.join(); r = (time.perf_counter() - t) * 1000
    c.close(); s.close()
    return r

def apl(n):
    c, s = pair(); t = time.perf_counter()
    def send():
        for i in range(1, n + 1):
            b = pickle.dumps([i, 'ab', [1, 2, 3]]); c.sendall(struct.pack('>Q', len(b)) + b)
    th = threading.Thread(target=send); th.start()
    f = s.makefile('rb'); got = 0
    while got < n:
        k = struct.unpack('>Q', f.read(8))[0]; pickle.loads(f.read(k)); got += 1
    th.join(); r = (time.perf_counter() - t) * 1000
    c.close(); s.close()
    return r

data = bytes(range(256)) * (100000000 // 256) + bytes(100000000 % 256)
print('raw', round(min(raw(data) for _ in range(3)), 1))
print('apl', round(min(apl(10000) for _ in range(3)), 1))
PY

"$BIN" MAXWS=1G -script "$TMP/bench.apl" | grep -E '^(raw|apl) ' | sort >"$TMP/ours.txt"
python3 "$TMP/bench.py" | sort >"$TMP/python.txt"
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-56s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
join "$TMP/ours.txt" "$TMP/python.txt" | while read -r name ours theirs; do
    case $name in
    raw) what="100 MB Raw, TCPSocket pair / sendall+recv_into" ;;
    apl) what="1e4 small arrays, Apl style / pickled lists" ;;
    *) what=$name ;;
    esac
    printf "%-56s %10s %10s %8.2f\n" "$what" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
done
