#!/bin/sh
# Runs the idiom benchmarks and numpy's nearest equivalents on the same kinds
# of data, and prints the two mean times side by side; then ⊃⌽ and ⊢/ on 1e3
# and 1e7 elements, which should take the same time; ⍪/ of 1e4 small matrices.
# Each side is timed REPS times (default 5) and the best is shown, so that a
# shared, loaded machine disturbs the comparison less.
# Usage: compare_numpy_idiom.sh [path/to/tavrel_bench] [repeats]
. "$(dirname "$0")/numpy_common.sh"
REPS=${2:-5}
export REPS

"$BIN" --benchmark_filter='^BM_Idiom' --benchmark_repetitions="$REPS" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { print; next }
        $1 ~ /\/real_time"$/ { if (!($1 in best) || $3 + 0 < best[$1] + 0) { best[$1] = $3; row[$1] = $0 }; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
        END { for (i = 1; i <= n; i++) print row[order[i]] }' >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms as one_mean_ms
import numpy as np

def mean_ms(f):
    return min(one_mean_ms(f) for _ in range(int(os.environ["REPS"])))

n = 10_000_000
rng = np.random.default_rng(1)
ones = np.ones(n, dtype=bool)
print(f"BM_IdiomLeadingOnes_1e7,{mean_ms(lambda: np.logical_and.accumulate(ones).sum()):.3f}")
f = rng.random(1_000_000)
print(f"BM_IdiomSortFloat_1e6,{mean_ms(lambda: np.sort(f)):.3f}")
i8 = rng.integers(-128, 128, n).astype(np.int8)
print(f"BM_IdiomSortInt8_1e7,{mean_ms(lambda: np.sort(i8)):.3f}")
for name, p in (("Sparse", 0.001), ("Half", 0.5), ("Dense", 0.99)):
    b = rng.random(n) < p
    print(f"BM_IdiomWhere{name}_1e7,{mean_ms(lambda: np.flatnonzero(b)):.3f}")
x = (np.arange(n) * 7 % 1000 + 1) * 0.25 + 0.1
print(f"BM_IdiomRound_1e7,{mean_ms(lambda: np.floor(x + 0.5)):.3f}")
for name in ("FirstReverse_1e3", "FirstReverse_1e7", "RightSlash_1e3", "RightSlash_1e7"):
    s = x[:1000] if name.endswith("1e3") else x
    print(f"BM_Idiom{name},{mean_ms(lambda: s[-1]):.3f}")
mats = [np.arange(i * 12, i * 12 + 12, dtype=np.int32).reshape(3, 4) for i in range(10_000)]
print(f"BM_IdiomJoinRows_1e4,{mean_ms(lambda: np.concatenate(mats)):.3f}")
PYEOF

numpy_report 26
