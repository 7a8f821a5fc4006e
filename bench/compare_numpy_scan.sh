#!/bin/sh
# Runs the scan benchmarks and the same scans in numpy, one after the other,
# and prints the two mean times per operation side by side.
# Usage: compare_numpy_scan.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Scan' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 10_000_000
v = (np.arange(n, dtype=np.int64) * 7) % 1000 + 1
f, i = v * 0.25, v.astype(np.int32)
# numpy's int32 cumsum widens to int64; ours stays int32 while the sums fit
print(f"BM_ScanSumInt32_1e7,{mean_ms(lambda: np.cumsum(i)):.3f}")
print(f"BM_ScanSumFloat_1e7,{mean_ms(lambda: np.cumsum(f)):.3f}")
rng = np.random.default_rng(1)
b = rng.integers(0, 2, 100_000_000).astype(bool)
print(f"BM_ScanOrBool_1e8,{mean_ms(lambda: np.logical_or.accumulate(b)):.3f}")
print(f"BM_ScanNotEqualBool_1e8,{mean_ms(lambda: np.logical_xor.accumulate(b)):.3f}")
PYEOF

numpy_report 26
