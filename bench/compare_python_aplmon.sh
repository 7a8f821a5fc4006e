#!/bin/bash
# A 1e6-iteration :While loop: plain, and with a monitor file set, against
# CPython running the same loop plain and under cProfile, in the same run.
# Each figure is the best of five rounds, timed inside each program.
# Usage: compare_python_aplmon.sh [path/to/tavrel]
set -eu
BIN=${1:-"$(dirname "$0")/../build/tavrel"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat >"$TMP/bench.apl" <<APL
⎕FX 'r←loop n;i' 'i←0' ':While i<n' 'i←i+1' ':EndWhile' 'r←i'
⎕FX 'r←best;i;t' 'r←1E9' ':For i :In ⍳5' 't←⎕AI[3]' '{}loop 1000000' 'r←r⌊⎕AI[3]-t' ':EndFor'
⎕←'plain ',⍕best
{}2 ⎕NQ'.' 'Aplmon' '$TMP/monitor.csv'
⎕←'monitored ',⍕best
{}2 ⎕NQ'.' 'Aplmon' ''
APL

cat >"$TMP/bench.py" <<'PY'
import cProfile, time

def loop(n):
    i = 0
    while i < n:
        i = i + 1
    return i

def best(run):
    r = 1e9
    for _ in range(5):
        t = time.perf_counter()
        run()
        r = min(r, (time.perf_counter() - t) * 1000)
    return r

def profiled():
    p = cProfile.Profile()
    p.runcall(loop, 1000000)
    p.create_stats()

print("plain", round(best(lambda: loop(1000000)), 1))
print("monitored", round(best(profiled), 1))
PY

"$BIN" -q <"$TMP/bench.apl" | head -20 | sort >"$TMP/ours.txt"
python3 "$TMP/bench.py" | sort >"$TMP/python.txt"
test -s "$TMP/monitor.csv" || { echo "no monitor report written" >&2; exit 1; }
# the monitored figure is worth something only if the monitor saw the loop:
# every one of its comparisons, five rounds of 1e6+1
awk -F, '$1 == "less" { n += $10 } END { exit !(n >= 5000005) }' "$TMP/monitor.csv" ||
    { echo "the monitor report misses the loop's steps" >&2; exit 1; }
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-48s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
join "$TMP/ours.txt" "$TMP/python.txt" | while read -r name ours theirs; do
    case $name in
    plain) what="1e6 loop turns, no monitor / no profiler" ;;
    monitored) what="1e6 loop turns, monitor file / cProfile" ;;
    *) what=$name ;;
    esac
    printf "%-48s %10s %10s %8.2f\n" "$what" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
done
