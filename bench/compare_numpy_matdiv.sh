#!/bin/sh
# Runs the matrix-divide benchmarks and numpy.linalg's solve and inverse on the
# same matrix, one after the other, and prints the two mean times side by side.
# Usage: compare_numpy_matdiv.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Matrix' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

def hashed(n, offset):
    # splitmix64, as the benchmark program makes it
    z = np.arange(offset + 1, offset + n + 1, dtype=np.uint64) * np.uint64(0x9E3779B97F4A7C15)
    z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
    z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
    z ^= z >> np.uint64(31)
    return (z >> np.uint64(11)).astype(np.float64) / 9007199254740992.0

a = hashed(250000, 0).reshape(500, 500)
b = hashed(500, 250000)
print(f"BM_MatrixSolveFloat_500,{mean_ms(lambda: np.linalg.solve(a, b)):.3f}")
print(f"BM_MatrixInverseFloat_500,{mean_ms(lambda: np.linalg.inv(a)):.3f}")
PYEOF

numpy_report 30
