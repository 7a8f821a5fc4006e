#!/bin/sh
# Times ⎕NC on 100000 names and ⎕NL 2 in a namespace of 100000 variables
# against CPython testing the same names in a dictionary and sorting its keys
# in the same run, and prints the ratio (below 1 means the interpreter is
# faster).
# Usage: names_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3
# room for the names without collections in the timed part
WS=MAXWS=512M

# best of REPS runs, in milliseconds; the scripts print the time last
. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
for name in nc nl; do
    ours=$(best "$BIN" "$WS" -script "$HERE/names/$name.apl")
    theirs=$(best "$PY" "$HERE/names/$name.py")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
