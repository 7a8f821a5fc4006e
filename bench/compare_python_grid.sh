#!/bin/sh
# A 1e5 × 10 numeric Grid paged down 1,000 times, each page painted into the
# window layer (background, lines, cell texts), beside CPython formatting the
# same visible cells of the same pages with repr and joining them into lines;
# both timed in the same run, best of several, the ratio printed. Pin it to
# one core on a busy machine: taskset -c N bench/compare_python_grid.sh
# Usage: bench/compare_python_grid.sh [path/to/tavrel_bench]
set -eu
BIN=${1:-"$(dirname "$0")/../build-bench/bench/tavrel_bench"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

"$BIN" --benchmark_filter='^BM_GridPageScroll' --benchmark_repetitions=5 --benchmark_min_time=0.001 \
    --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"
# the best of the repetitions in processor time (ms; a busy machine lends the
# core to others in between), as the CPython side takes its best of five, and
# the rows a page shows
OURS=$(awk -F, '/^"BM_GridPageScroll\/real_time"/ { if (best == "" || $4 < best) best = $4 } END { print best }' "$TMP/ours.csv")
ROWS=$(awk -F, '/^"BM_GridPageScroll\/real_time"/ { print $13; exit }' "$TMP/ours.csv")

THEIRS=$(python3 - "$ROWS" <<'PY'
import sys, time
ROWS, COLS, PAGES, R = 100000, 10, 1000, int(sys.argv[1])
data = [[(7919 * (r * COLS + c) % 100000) / 100 - 500 for c in range(COLS)] for r in range(ROWS)]

def run():
    top, total = 0, 0
    for _ in range(PAGES):
        # a page down moves by the rows shown less one
        top = min(top + R - 1, ROWS - 1)
        text = '\n'.join(' '.join(repr(v) for v in row) for row in data[top:top + R])
        total += len(text)
    return total

best = 1e9
for _ in range(5):
    t = time.process_time()
    run()
    best = min(best, time.process_time() - t)
print(round(best * 1000, 3))
PY
)
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-56s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
printf "%-56s %10.1f %10.1f %8.2f\n" "1e5x10 Grid, 1000 page-downs of $ROWS rows, painted" "$OURS" "$THEIRS" \
    "$(echo "$OURS $THEIRS" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
