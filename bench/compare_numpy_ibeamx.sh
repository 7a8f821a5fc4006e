#!/bin/sh
# Runs the extended I-beam kernel benchmarks and the same work in numpy, one
# after the other, and prints the two mean times per operation side by side.
# Usage: compare_numpy_ibeamx.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Ibeam' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

rng = np.random.default_rng(1)
v = rng.integers(0, 1000, 1_000_000).astype(np.int32)
print(f"BM_IbeamCountingSort_1e6,{mean_ms(lambda: np.sort(v)):.3f}")
print(f"BM_IbeamCountingGrade_1e6,{mean_ms(lambda: np.argsort(v, kind='stable')):.3f}")
print(f"BM_IbeamHashIndex_1e6,{mean_ms(lambda: np.unique(v, return_inverse=True)):.3f}")
b = rng.integers(0, 2, 10_000_000).astype(np.uint8)
print(f"BM_IbeamBoolRunningSum_1e7,{mean_ms(lambda: np.cumsum(b)):.3f}")
PYEOF

numpy_report 28
