#!/bin/sh
# Times compressing and decompressing 100 MB with zlib and gzip through 219⌶
# against CPython's zlib at the same level, and serialising 1e7 floats both
# ways through 220⌶ against numpy's tobytes and frombuffer copy, and prints
# the ratios (below 1 means the interpreter is faster).
# Usage: zip_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
PY=/usr/bin/python3

. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
for name in deflate2 deflate3 serialise; do
    ours=$(best "$BIN" MAXWS=2G -script "$HERE/zip/$name.apl")
    theirs=$(best "$PY" "$HERE/zip/$name.py")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
