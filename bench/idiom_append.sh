#!/bin/sh
# Times a million single appends X,←i in a traditional function's :For loop
# against CPython's list.append in a for loop, best of several runs, and
# prints the ratio (below 1 means the interpreter is faster).
# Usage: idiom_append.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3
. "$HERE/best_of.sh"

ours=$(best "$BIN" MAXWS=1G -script "$HERE/idiom/append.apl")
theirs=$(best "$PY" "$HERE/idiom/append.py")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
printf '%-10s %10s %10s %8s\n' append "$ours" "$theirs" "$ratio"
