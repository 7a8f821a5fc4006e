#!/bin/sh
# Runs the structural benchmarks and the same operations in numpy, one after
# the other, and prints the two mean times per operation side by side.
# Usage: compare_numpy.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='Int32$' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n, k = 10_000_000, 1_000_000
rng = np.random.default_rng(1)
x = np.arange(n, dtype=np.int32)
y = np.arange(n, dtype=np.int32)
idx = rng.integers(0, n, k).astype(np.int32)
mask = rng.integers(0, 2, n).astype(bool)

cases = [
    ("BM_IndexInt32", lambda: x[idx]),
    ("BM_CompressInt32", lambda: x[mask]),
    ("BM_CatenateInt32", lambda: np.concatenate((x, y))),
    ("BM_ReverseInt32", lambda: x[::-1].copy()),
]
for name, f in cases:
    print(f"{name},{mean_ms(f):.3f}")
PYEOF

numpy_report 20
