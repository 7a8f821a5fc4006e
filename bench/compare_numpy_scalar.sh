#!/bin/sh
# Runs the scalar-function benchmarks and the same operations in numpy, one
# after the other, and prints the two mean times per operation side by side.
# Usage: compare_numpy_scalar.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_(Plus|Times|Divide|Max|Equal|And)' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

def ints(n, seed):
    return ((np.arange(n, dtype=np.int64) * seed) % 1000 + 1).astype(np.int32)

def floats(n, seed):
    return ((np.arange(n, dtype=np.int64) * seed) % 1000 + 1) * 0.25

ops = [("Plus", np.add), ("Times", np.multiply), ("Divide", np.divide), ("Max", np.maximum), ("Equal", np.equal)]
for size, n in (("1e6", 1_000_000), ("1e7", 10_000_000)):
    f7, f13, i7, i13 = floats(n, 7), floats(n, 13), ints(n, 7), ints(n, 13)
    for name, op in ops:
        print(f"BM_{name}Float_{size},{mean_ms(lambda: op(f7, f13)):.3f}")
        print(f"BM_{name}Int32_{size},{mean_ms(lambda: op(i7, i13)):.3f}")
n = 10_000_000
f7, i7 = floats(n, 7), ints(n, 7)
print(f"BM_PlusFloatScalar_1e7,{mean_ms(lambda: f7 + 2.5):.3f}")
print(f"BM_PlusInt32Scalar_1e7,{mean_ms(lambda: i7 + np.int32(3)):.3f}")
rng = np.random.default_rng(1)
a, b = rng.integers(0, 2, n).astype(bool), rng.integers(0, 2, n).astype(bool)
print(f"BM_AndBool_1e7,{mean_ms(lambda: np.logical_and(a, b)):.3f}")
pa, pb = np.packbits(a), np.packbits(b)
print(f"BM_AndBool_1e7(packed),{mean_ms(lambda: np.bitwise_and(pa, pb)):.3f}")
PYEOF

numpy_report 26
