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

# row NAME OURS THEIRS: one line of the table with the ratio
row() {
    ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-10s %10s %10s %8s\n' "$1" "$2" "$3" "$ratio"
}

printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
row abs "$(best "$BIN" -script "$HERE/native/abs.apl")" "$(best "$PY" "$HERE/native/abs.py")"
LIB="$(dirname "$BIN")/libnatest.so"
row callback "$(best "$BIN" -script "$HERE/native/callback.apl")" "$(best "$PY" "$HERE/native/callback.py" "$LIB")"
