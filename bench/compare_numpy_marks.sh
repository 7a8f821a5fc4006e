#!/bin/sh
# The speed marks against numpy and CPython in one run: grade of floats and of
# small integers, index-of, membership, self index-of, +/ ⌈/ and tolerant =
# on floats, and an interpreted :While loop. Both sides take the best of five
# batches on one thread; prints both times, how many times faster the
# interpreter is, and the mark that ratio must reach. The float rows also
# show the floor: the time one core takes only to read their data from
# memory here (marks/stream_floor.c), and so the largest ratio the hardware
# allows any single-threaded kernel in this run.
# Usage: compare_numpy_marks.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
PY=/usr/bin/python3
"$PY" -c 'import numpy' 2>/dev/null || apt-get install -y python3-numpy >/dev/null
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

"$BIN" APL_MAX_THREADS=1 MAXWS=2G -script "$HERE/marks/marks.apl" | awk 'NF == 2' >"$TMP/ours"
: >"$TMP/floor"
if cc -O2 -o "$TMP/stream_floor" "$HERE/marks/stream_floor.c" 2>/dev/null; then
    "$TMP/stream_floor" >"$TMP/floor"
fi
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OMP_NUM_THREADS=1 "$PY" "$HERE/marks/marks.py" >"$TMP/theirs"

echo "numpy $("$PY" -c 'import numpy; print(numpy.__version__)')"
printf '%-14s %10s %10s %8s %6s\n' row 'tavrel ms' 'python ms' faster mark
awk '
    BEGIN {
        mark["grade_float"] = 14; mark["grade_int1000"] = 45; mark["index_of"] = 120
        mark["member"] = 7; mark["self_index"] = 15; mark["sum_float"] = 2.1
        mark["max_float"] = 1.9; mark["equal_float"] = 1.15; mark["loop"] = 1.8
    }
    FILENAME == ARGV[1] { floor[$1] = $2; next }
    FILENAME == ARGV[2] { py[$1] = $2; next }
    {
        us = $2 < 1 ? 1 : $2
        r = py[$1] / us
        f = $1 == "equal_float" ? floor["stream_two"] : $1 ~ /^(sum|max)_float$/ ? floor["stream_one"] : 0
        hw = f > 0 ? sprintf("  floor %.3f ms: at most %.2f", f / 1000, py[$1] / f) : ""
        printf "%-14s %10.3f %10.3f %8.2f %6.2f%s%s\n", $1, $2 / 1000, py[$1] / 1000, r, mark[$1], r < mark[$1] ? "  short" : "", hw
    }' "$TMP/floor" "$TMP/theirs" "$TMP/ours"
