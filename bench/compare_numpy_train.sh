#!/bin/sh
# Runs the train-phrase and N-wise benchmarks and the same work in numpy, one
# after the other, and prints the two mean times per operation side by side.
# Usage: compare_numpy_train.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_(UniqueCount|CountEqual|FirstEqual|Nwise)' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 10_000_000
few = ((np.arange(n, dtype=np.int64) * 7) % 1000 + 1).astype(np.int32)
many = ((np.arange(n, dtype=np.uint64) * 2654435761) % 1000000000).astype(np.int32)
shifted = few + 1
shifted[-1] = few[-1]
print(f"BM_UniqueCountFew_1e7,{mean_ms(lambda: len(np.unique(few))):.3f}")
print(f"BM_UniqueCountMany_1e7,{mean_ms(lambda: len(np.unique(many))):.3f}")
print(f"BM_CountEqual_1e7,{mean_ms(lambda: np.count_nonzero(few == shifted)):.3f}")
print(f"BM_FirstEqual_1e7,{mean_ms(lambda: np.argmax(few == shifted)):.3f}")
def windows(v, w=100):
    c = np.cumsum(v, dtype=np.int64)
    return c[w - 1:] - np.concatenate(([0], c[:-w]))
print(f"BM_NwiseSumInt32_1e7,{mean_ms(lambda: windows(few)):.3f}")
PYEOF

numpy_report 26
