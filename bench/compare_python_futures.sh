#!/bin/bash
# Futures: 1e4 futures, each made by spawning a thread that returns its
# argument, then all awaited, against CPython's concurrent.futures with a
# ThreadPoolExecutor doing the same, in the same run. Best of five rounds,
# timed inside each program.
# Usage: compare_python_futures.sh [path/to/tavrel]
set -eu
BIN=${1:-"$(dirname "$0")/../build/tavrel"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat >"$TMP/bench.apl" <<'APL'
⎕FX 'r←best f;i;t' 'r←1E9' ':For i :In ⍳5' 't←⎕AI[3]' '{}⍎f' 'r←r⌊⎕AI[3]-t' ':EndFor'
⎕FX 'r←futures n;f' 'f←703⌶{⍵}&¨⍳n' 'r←+/f'
⎕←'futures ',⍕best 'futures 10000'
APL

cat >"$TMP/bench.py" <<'PY'
import time
from concurrent.futures import ThreadPoolExecutor

def best(f):
    r = 1e9
    for _ in range(5):
        t = time.perf_counter()
        f()
        r = min(r, (time.perf_counter() - t) * 1000)
    return r

def futures():
    with ThreadPoolExecutor() as ex:
        fs = [ex.submit(lambda x: x, i) for i in range(1, 10001)]
        return sum(f.result() for f in fs)

print("futures", round(best(futures), 1))
PY

"$BIN" -q MAXWS=256M <"$TMP/bench.apl" | head -20 | sort >"$TMP/ours.txt"
python3 "$TMP/bench.py" | sort >"$TMP/python.txt"
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-40s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
join "$TMP/ours.txt" "$TMP/python.txt" | while read -r name ours theirs; do
    case $name in
    futures) what="1e4 futures made and awaited" ;;
    *) what=$name ;;
    esac
    printf "%-40s %10s %10s %8.2f\n" "$what" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
done
