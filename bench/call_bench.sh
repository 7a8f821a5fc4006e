#!/bin/sh
# Times the cost of calling a small defined function -- a traditional one and
# a dfn -- from a :While loop, against CPython calling a function in the same
# run, and prints the ratio (below 1 means the interpreter is faster).
# Usage: call_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3

. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
for name in tradfn dfn; do
    ours=$(best "$BIN" -script "$HERE/call/$name.apl")
    theirs=$(best "$PY" "$HERE/call/$name.py")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
