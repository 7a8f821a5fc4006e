#!/bin/sh
# The Explorer's object list of a namespace of 1e4 variables, filled (name,
# type, description and size of every item) and sorted by size, beside
# CPython building the same rows for 1e4 globals (type name, shape text,
# sys.getsizeof) and sorting them; both timed in the same run, the ratio
# printed.
# Usage: bench/explorer_bench.sh [path/to/tavrel_bench]
set -eu
BIN=${1:-"$(dirname "$0")/../build/bench/tavrel_bench"}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

"$BIN" --benchmark_filter='^BM_ExplorerListFill' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"
OURS=$(awk -F, '/_min|real_time_median/ { print $3; exit }' "$TMP/ours.csv")

THEIRS=$(python3 - <<'PY'
import sys, time
N = 10000
# the same mix the benchmark makes: integer lists, strings, 2-row float tables
g = {}
for i in range(N):
    k = i % 3
    if k == 0:
        g["v%d" % i] = list(range(i % 50))
    elif k == 1:
        g["v%d" % i] = "a" * (i % 40)
    else:
        g["v%d" % i] = [[j * 0.5 for j in range(i % 7 + 1)] for _ in range(2)]

def shape(v):
    if isinstance(v, str):
        return "%d char" % len(v)
    if v and isinstance(v[0], list):
        return "%dx%d double" % (len(v), len(v[0]))
    return "%d int" % len(v)

def run():
    rows = [(name, type(v).__name__, shape(v), sys.getsizeof(v)) for name, v in sorted(g.items())]
    rows.sort(key=lambda r: r[3])
    return rows

best = 1e9
for _ in range(5):
    t = time.perf_counter()
    run()
    best = min(best, time.perf_counter() - t)
print(round(best * 1000, 3))
PY
)
python3 -c 'import sys; print("python", sys.version.split()[0])'
printf "%-56s %10s %10s %8s\n" work 'tavrel ms' 'python ms' ratio
printf "%-56s %10.1f %10.1f %8.2f\n" "1e4 variables: rows filled, described, sorted by size" "$OURS" "$THEIRS" \
    "$(echo "$OURS $THEIRS" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')"
