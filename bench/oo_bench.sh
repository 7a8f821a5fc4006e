#!/bin/sh
# Times reading an instance's public field, calling its public niladic method
# and making instances with ⎕NEW against CPython doing the same with an
# attribute, a method and __init__ in the same run, and prints the ratio
# (below 1 means the interpreter is faster).
# Usage: oo_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3

. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
for name in field method new newfirst newvec newbase; do
    ours=$(best "$BIN" -script "$HERE/oo/$name.apl")
    theirs=$(best "$PY" "$HERE/oo/$name.py")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
