#!/bin/bash
# APL threads, the token pool and ⎕SH against CPython's threading, queue and
# subprocess doing the same work, in the same run. Each figure is the best of
# five rounds, timed inside each program.
# Usage: compare_python_threads.sh [path/to/tavrel]
set -eu
BIN=${1:-"$(dirname "$0")/../build/tavrel"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat >"$TMP/bench.apl" <<'APL'
⎕FX 'r←best f;i;t' 'r←1E9' ':For i :In ⍳5' 't←⎕AI[3]' '{}⍎f' 'r←r⌊⎕AI[3]-t' ':EndFor'
⎕FX 'r←ping n;i' 'r←0' ':For i :In ⍳n' '⎕TPUT 1' '{}⎕TGET 2' ':EndFor'
⎕FX 'r←pong n;i' 'r←0' ':For i :In ⍳n' '{}⎕TGET 1' '⎕TPUT 2' ':EndFor'
⎕FX 'r←shells n;i' 'r←0' ':For i :In ⍳n' '{}⎕SH ''true''' ':EndFor'
⎕FX 'r←sums' 'r←⎕TSYNC {+/⍳⍵}&¨1000⍴1000'
⎕FX 'r←tokens' 'r←⎕TSYNC (ping&10000),(pong&10000)'
⎕←'threads ',⍕best 'sums'
⎕←'tokens ',⍕best 'tokens'
⎕←'shell ',⍕best 'shells 200'
APL

cat >"$TMP/bench.py" <<'PY'
import queue, subprocess, threading, time

def best(f):
    r = 1e9
    for _ in range(5):
        t = time.perf_counter()
        f()
        r = min(r, (time.perf_counter() - t) * 1000)
    return r

def threads():
    out = [0] * 1000
    def work(i):
        out[i] = sum(range(1, 1001))
    ts = [threading.Thread(target=work, args=(i,)) for i in range(1000)]
    for t in ts: t.start()
    for t in ts: t.join()

def tokens():
    a, b = queue.Queue(), queue.Queue()
    def ping():
        for _ in range(10000):
            a.put(1); b.get()
    def pong():
        for _ in range(10000):
            a.get(); b.put(2)
    ts = [threading.Thread(target=ping), threading.Thread(target=pong)]
    for t in ts: t.start()
    for t in ts: t.join()

def shell():
    for _ in range(200):
        subprocess.run(["/bin/sh", "-c", "true"])

print("threads", round(best(threads), 1))
print("tokens", round(best(tokens), 1))
print("shell", round(best(shell), 1))
PY

"$BIN" -q <"$TMP/bench.apl" | head -20 | sort >"$TMP/ours.txt"
python3 "$TMP/bench.py" | sort >"$TMP/python.txt"
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-40s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
join "$TMP/ours.txt" "$TMP/python.txt" | while read -r name ours theirs; do
    case $name in
    threads) what="1000 threads summing 1..1000, joined" ;;
    tokens) what="1e4 round trips between two threads" ;;
    shell) what="200 runs of /bin/sh -c true" ;;
    *) what=$name ;;
    esac
    printf "%-40s %10s %10s %8.2f\n" "$what" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
done
