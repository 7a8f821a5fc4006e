#!/bin/sh
# Runs the reduction benchmarks and the same reductions in numpy, one after
# the other, and prints the two mean times per operation side by side.
# Usage: compare_numpy_op.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Reduce' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 10_000_000
v = (np.arange(n, dtype=np.int64) * 7) % 1000 + 1
f, i = v * 0.25, v.astype(np.int32)
print(f"BM_ReduceSumFloat_1e7,{mean_ms(lambda: f.sum()):.3f}")
print(f"BM_ReduceMaxFloat_1e7,{mean_ms(lambda: f.max()):.3f}")
# numpy's int32 sum widens to int64, as ours is exact
print(f"BM_ReduceSumInt32_1e7,{mean_ms(lambda: i.sum()):.3f}")
print(f"BM_ReduceMaxInt32_1e7,{mean_ms(lambda: i.max()):.3f}")
rng = np.random.default_rng(1)
b = rng.integers(0, 2, n).astype(bool)
print(f"BM_ReduceSumBool_1e7,{mean_ms(lambda: np.count_nonzero(b)):.3f}")
pb = np.packbits(b)
print(f"BM_ReduceSumBool_1e7(packed),{mean_ms(lambda: np.bitwise_count(pb).sum() if hasattr(np, 'bitwise_count') else np.unpackbits(pb).sum()):.3f}")
m = 100_000_000
z = np.zeros(m, dtype=bool)
z[-1] = True
print(f"BM_ReduceOrBool_1e8,{mean_ms(lambda: z.any()):.3f}")
pz = np.packbits(z)
print(f"BM_ReduceOrBool_1e8(packed),{mean_ms(lambda: pz.any()):.3f}")
PYEOF

numpy_report 26
