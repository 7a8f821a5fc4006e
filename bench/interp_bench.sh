#!/bin/sh
# Times the interpreter's own overheads -- a recursive dfn, a :While loop of
# scalar additions, a dfn applied by each and one applied a million times by
# ⍣ -- and the formatting of a million numbers by 8 2⍕ and by 'F12.3' ⎕FMT,
# against CPython running the same algorithms in the same run, and prints the
# ratio (below 1 means the interpreter is faster).
# Usage: interp_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3

# best of REPS runs, in milliseconds; the scripts print the time last
. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
for name in fib loop each power fixed quadfmt; do
    ours=$(best "$BIN" MAXWS=1G -script "$HERE/interp/$name.apl")
    theirs=$(best "$PY" "$HERE/interp/$name.py")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
