#!/bin/sh
# Times 1e6 calls of the C library's abs through ⎕NA, and 1e5 callbacks from
# the tests' library into an APL function, against CPython's ctypes making the
# same calls in the same run, and prints the ratios (below 1 means the
# interpreter is faster). The tests' library is found beside the program.
# Usage: native_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3

. "$HERE/best_of.sh"

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
ours=$(best "$BIN" -script "$HERE/native/abs.apl")
theirs=$(best "$PY" "$HERE/native/abs.py")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
printf '%-10s %10s %10s %8s\n' abs "$ours" "$theirs" "$ratio"
LIB="$(dirname "$BIN")/libnatest.so"
ours=$(best "$BIN" -script "$HERE/native/callback.apl")
theirs=$(best "$PY" "$HERE/native/callback.py" "$LIB")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
printf '%-10s %10s %10s %8s\n' callback "$ours" "$theirs" "$ratio"
