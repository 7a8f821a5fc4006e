#!/bin/sh
# Runs the grade benchmarks and numpy's stable argsort of the same kinds of
# data, one after the other, and prints the two mean times side by side.
# Usage: compare_numpy_grade.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_GradeUp' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 1_000_000
rng = np.random.default_rng(1)
f = rng.random(n)
i = rng.integers(0, 1000, n)
print(f"BM_GradeUpFloat_1e6,{mean_ms(lambda: np.argsort(f, kind='stable')):.3f}")
print(f"BM_GradeUpInt1000_1e6,{mean_ms(lambda: np.argsort(i, kind='stable')):.3f}")
PYEOF

numpy_report 24
