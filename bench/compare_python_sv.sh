#!/bin/bash
# A shared variable between two interpreter processes against CPython, in the
# same run: 1e3 assignments of a 1000-item vector on a share, each referenced
# by the partner (access control makes each side wait for the other), against
# 1e3 pickled lists of 1000 items sent both ways over a Unix socket pair
# between two processes. Each figure is the best of three rounds, timed by the
# referencing side (ours) and the sending side (CPython).
# Usage: compare_python_sv.sh [path/to/tavrel]
set -eu
BIN=${1:-"$(dirname "$0")/../build/tavrel"}
TMP=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$TMP"' EXIT
server=
export XDG_RUNTIME_DIR="$TMP"
ROUNDS=${ROUNDS:-3}

# The server assigns; each assignment waits until the last value was read.
cat >"$TMP/server.apl" <<APL
⎕WSID←'SVBENCH'
X←⍳1000 ⋄ _←'DDE:' ⎕SVO 'X' ⋄ _←1 0 0 0 ⎕SVC 'X'
∇ go;i
  :For i :In ⍳$ROUNDS×1000 ⋄ X←i+⍳1000 ⋄ :EndFor
∇
∇ r←wait_coupled n
  r←0 ⋄ →(2=⎕SVO 'X')/0 ⋄ →(n>60000)/0 ⋄ _←⎕DL 0.01 ⋄ r←wait_coupled n+1
∇
'ready'
_←wait_coupled 0
go
_←{(⎕NEXISTS '$TMP/done')∨⍵>60000:0 ⋄ _←⎕DL 0.01 ⋄ ∇ ⍵+1}0
APL

# The client references; each reference waits for a value not yet read.
cat >"$TMP/client.apl" <<'APL'
⎕WSID←'SVBENCHCLIENT'
_←'DDE:Tavrel|SVBENCH' ⎕SVO 'X' ⋄ _←0 0 1 0 ⎕SVC 'X'
∇ r←round dummy;i;t;s
  s←0 ⋄ t←⎕AI[3]
  :For i :In ⍳1000 ⋄ s+←≢X ⋄ :EndFor
  r←⎕AI[3]-t
  'lost' ⎕SIGNAL (s≢1e6)/11
∇
⎕←'share ',⍕⌊/round¨⍳3
APL

cat >"$TMP/bench.py" <<'PY'
import os, pickle, socket, struct, time

def recv_exact(s, n):
    b = bytearray()
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c: raise EOFError
        b += c
    return bytes(b)

def recv_obj(s):
    return pickle.loads(recv_exact(s, struct.unpack('>Q', recv_exact(s, 8))[0]))

def send_obj(s, o):
    b = pickle.dumps(o); s.sendall(struct.pack('>Q', len(b)) + b)

def round_(n):
    a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    pid = os.fork()
    if pid == 0:
        a.close()
        for _ in range(n): send_obj(b, recv_obj(b))
        os._exit(0)
    b.close()
    t = time.perf_counter()
    for i in range(n):
        send_obj(a, list(range(i, i + 1000)))
        recv_obj(a)
    r = (time.perf_counter() - t) * 1000
    os.waitpid(pid, 0); a.close()
    return r

print('share', round(min(round_(1000) for _ in range(3)), 1))
PY

"$BIN" -script "$TMP/server.apl" >"$TMP/server.out" 2>&1 </dev/null &
server=$!
n=0
until grep -qx ready "$TMP/server.out" 2>/dev/null; do
    sleep 0.02; n=$((n + 1)); [ "$n" -gt 3000 ] && { cat "$TMP/server.out"; exit 1; }
done
"$BIN" -script "$TMP/client.apl" </dev/null >"$TMP/client.out" 2>&1 || true
grep -E "^share " "$TMP/client.out" | sort >"$TMP/ours.txt" || { cat "$TMP/client.out"; exit 1; }
: >"$TMP/done"
wait "$server"; server=
python3 "$TMP/bench.py" | sort >"$TMP/python.txt"
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-64s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
join "$TMP/ours.txt" "$TMP/python.txt" | while read -r name ours theirs; do
    what="1e3 1000-item values on a share / pickled lists both ways"
    printf "%-64s %10s %10s %8.2f\n" "$what" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
done
