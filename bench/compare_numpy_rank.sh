#!/bin/sh
# Runs the rank operator benchmark and the same broadcast addition in numpy,
# one after the other, and prints the two mean times side by side.
# Usage: compare_numpy_rank.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Rank' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

rows, cols = 1_000_000, 10
m = (np.arange(rows * cols) % 1000 * 0.25).reshape(rows, cols)
v = np.arange(rows) % 7 + 0.5
print(f"BM_RankPlusRowsFloat_1e6x10,{mean_ms(lambda: m + v[:, None]):.3f}")
PYEOF

numpy_report 30
