#!/bin/sh
# Times the recursive dfn (on integers and on a non-integer, which the
# integer road declines) and the :While loop of interp_bench.sh three ways in
# one run: interpreted (400⌶0), with every function compiled (400⌶7), and
# CPython running the same algorithms; prints the milliseconds and the ratios
# to CPython (below 1 means the interpreter is faster).
# Usage: compile_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

. "$HERE/best_of.sh"

printf '%-6s %12s %12s %10s %10s %10s\n' bench 'interp ms' 'compiled ms' 'python ms' 'int/py' 'comp/py'
for name in fib fibf loop; do
    for mode in 0 7; do
        { echo "⎕ML←⎕ML⊣400⌶$mode"; cat "$HERE/interp/$name.apl"; } > "$TMP/$name$mode.apl"
    done
    interp=$(best "$BIN" MAXWS=1G -script "$TMP/${name}0.apl")
    compiled=$(best "$BIN" MAXWS=1G -script "$TMP/${name}7.apl")
    theirs=$(best "$PY" "$HERE/interp/$name.py")
    printf '%-6s %12s %12s %10s %10s %10s\n' "$name" "$interp" "$compiled" "$theirs" \
        "$(awk -v a="$interp" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')" \
        "$(awk -v a="$compiled" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')"
done
