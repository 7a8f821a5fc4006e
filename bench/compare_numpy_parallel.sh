#!/bin/sh
# Runs + − × ÷ ⌈ = on two 1e7-element float64 vectors with one thread and
# with one per processor, the same operations in numpy, and the machine's
# memory bandwidth for three streams on one and on all processors, in one
# run; prints the times, the speed-up of the split over one thread and the
# ratio to numpy (numpy ms / our ms: above 1 means we are faster).
# Usage: [REPS=n] compare_numpy_parallel.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), processors: $(nproc)"
# Repetitions interleaved at random, so a change of load touches both thread
# counts alike.
"$BIN" --benchmark_filter='^BM_(Split|MemoryBandwidth)' --benchmark_repetitions=${REPS:-10} \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 --benchmark_format=csv \
    2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

def floats(n, seed):
    return ((np.arange(n, dtype=np.int64) * seed) % 1000 + 1) * 0.25

n = 10_000_000
a, b = floats(n, 7), floats(n, 13)
ops = [("Plus", np.add), ("Minus", np.subtract), ("Times", np.multiply), ("Divide", np.divide),
       ("Max", np.maximum), ("Equal", np.equal)]
for name, op in ops:
    print(f"{name},{min(mean_ms(lambda: op(a, b), 0.2) for _ in range(5)):.3f}")
PYEOF
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

# The best of the repetitions, in ms (us for the limit rows); numpy's best
# mean over five rounds.
awk -F, '
    FNR == NR { np[$1] = $2; next }
    $1 ~ /\/real_time"$/ {
        name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name)
        split(name, part, "/threads:")
        if (!((part[1], part[2]) in t) || $3 < t[part[1], part[2]]) t[part[1], part[2]] = $3
        if (part[2] > 1) many[part[1]] = part[2]
        if (name ~ /^BM_MemoryBandwidth/ && $6 > bw[part[2]]) bw[part[2]] = $6
        order[++k] = part[1]
    }
    END {
        printf "%-22s %10s %10s %8s %10s %10s\n", "operation (1e7 f64)", "1 thr ms", "all ms", "speedup", "numpy ms", "numpy/all"
        for (i = 1; i <= k; i++) {
            o = order[i]
            if (seen[o]++ || o !~ /_1e7$/) continue
            op = o; sub(/^BM_Split/, "", op); sub(/Float_1e7$/, "", op)
            one = t[o, 1]; all = t[o, many[o]]
            printf "%-22s %10.3f %10.3f %8.2f %10.3f %10.2f\n", op, one, all, one / all, np[op], np[op] / all
        }
        for (i = 1; i <= k; i++) {
            o = order[i]
            if (seen2[o]++ || o !~ /Limit$/) continue
            printf "%-26s %8.1f us (1 thread) %8.1f us (%s threads)\n", substr(o, 4), t[o, 1], t[o, many[o]], many[o]
        }
        for (n in bw) printf "memory bandwidth, 3 streams, %s thread(s): %.1f GB/s\n", n, bw[n] / 1e9
    }' "$TMP/numpy.csv" "$TMP/ours.csv"
