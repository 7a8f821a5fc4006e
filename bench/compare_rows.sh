#!/bin/sh
# The speed rows of +.×, of +/ on integers, of the float rows that must stay
# at the memory floor, of ⍷ and ⎕R on text and of an interpreted :While loop,
# against numpy and CPython in the same run, and against what this core can
# do at all: the float64 arithmetic peak (rows/peak.c, a C loop of
# independent fused multiply-adds, and of multiplies and adds each rounded
# apart, the rule +.× keeps) and the time to read the data once. Every side
# takes the best of five batches on one thread; the machine is shared, so
# take the best of several runs of this script too.
# Prints the +.× road that ran (the processor's widest, or TAVREL_PRODUCT_ROAD
# as given); the int64 row needs the benchmarks (-DTAVREL_BENCH=ON) in
# BENCH_BUILD (default ../build-bench): a session never makes int64 data.
# Usage: compare_rows.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
BENCH_BUILD=${BENCH_BUILD:-"$HERE/../build-bench"}
PY=/usr/bin/python3
"$PY" -c 'import numpy' 2>/dev/null || apt-get install -y python3-numpy >/dev/null
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cc -O2 -o "$TMP/peak" "$HERE/rows/peak.c"
"$TMP/peak" >"$TMP/peak.out"
"$BIN" APL_MAX_THREADS=1 MAXWS=2G -script "$HERE/rows/rows.apl" | awk 'NF == 2' >"$TMP/ours"
if [ -x "$BENCH_BUILD/bench/tavrel_bench" ]; then
    APL_MAX_THREADS=1 "$BENCH_BUILD/bench/tavrel_bench" --benchmark_filter='^BM_SumInt64_1e7' \
        --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
        awk -F, '/real_time"?,/ && !/_mean|_median|_stddev|_cv/ { t = $3; u = $5; gsub(/"/, "", u)
            us = u == "ms" ? t * 1000 : u == "us" ? t : t / 1000; if (!b || us < b) b = us }
            END { if (b) printf "sum_int64 %.0f\n", b }' >>"$TMP/ours"
fi
env -u OPENBLAS_CORETYPE OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 "$PY" "$HERE/rows/rows.py" >"$TMP/theirs"

# the road the interpreter takes, as its start-up chooses it
road=$(grep -o 'avx512f\|avx2' /proc/cpuinfo | sort -u | awk '$1 == "avx512f" { w = 2 } $1 == "avx2" && w < 1 { w = 1 } END { print w + 0 }')
if [ -n "${TAVREL_PRODUCT_ROAD:-}" ] && [ "$TAVREL_PRODUCT_ROAD" -lt "$road" ]; then road=$TAVREL_PRODUCT_ROAD; fi
echo "numpy $("$PY" -c 'import numpy; print(numpy.__version__)'); +.× road: $(echo "$road" | awk '{ print $1 == 2 ? "AVX-512" : $1 == 1 ? "AVX2" : "SSE2" }')"
awk -v road="$road" '
    FILENAME == ARGV[1] { peak[$1] = $2; next }
    FILENAME == ARGV[2] { py[$1] = $2; next }
    {
        ours = $2 < 1 ? 1 : $2
        if ($1 ~ /^mm/) {
            n = substr($1, 3) + 0
            g = 2 * n * n * n / ours / 1000
            fma = road == 2 ? peak["fma_avx512"] : peak["fma_avx2"]
            ma = road == 2 ? peak["muladd_avx512"] : peak["muladd_avx2"]
            printf "%-12s %8.1f GFLOP/s  numpy %.3f ms  fma peak %.1f: %3.0f%% (mark 80%%)%s  mul+add peak %.1f: %3.0f%%\n", \
                $1, g, py[$1] / 1000, fma, 100 * g / fma, g < 0.8 * fma ? " short" : "", ma, 100 * g / ma
            next
        }
        line = sprintf("%-12s %8.3f ms  python %8.3f ms  %5.2fx faster", $1, ours / 1000, py[$1] / 1000, py[$1] / ours)
        f = $1 == "sum_int32" ? peak["read_40mb"] : $1 ~ /^(sum|max)_float$|^sum_int64$/ ? peak["read_80mb"] : \
            $1 == "equal_float" ? peak["read_two_80mb"] : 0
        lim = $1 == "sum_int32" ? 1.15 : $1 ~ /_float$/ ? 1.1 : 0
        mark = $1 == "loop" ? "  (mark 2.5x)" : $1 ~ /^sum_int|^find|^replace/ ? "  (mark: ahead)" : ""
        short = ($1 == "loop" && py[$1] / ours < 2.5) || ($1 ~ /^sum_int|^find|^replace/ && ours > py[$1]) ? " short" : ""
        if (f) {
            line = line sprintf("  read %.3f ms: %.2fx", f / 1000, ours / f)
            if (lim) { line = line sprintf(" (mark %.2f)", lim); if (ours / f > lim) short = " short" }
        }
        print line mark short
    }' "$TMP/peak.out" "$TMP/theirs" "$TMP/ours"
