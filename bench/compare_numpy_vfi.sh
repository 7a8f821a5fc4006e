#!/bin/sh
# Runs ⎕VFI on 1e6 blank-separated numbers and numpy.fromstring on the same
# numbers (with "-" for the minus), and prints the two mean times side by side.
# Usage: compare_numpy_vfi.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_VfiBlank' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

def numbers_text(n):
    parts = []
    for i in range(n):
        v = (i * 7919) % 1000003
        parts.append(("-" if i % 3 == 2 else "") + f"{v // 1000}.{v % 1000:03d}")
    return " ".join(parts)

text = numbers_text(1_000_000)
assert np.fromstring(text, sep=" ").size == 1_000_000
print(f"BM_VfiBlank_1e6,{mean_ms(lambda: np.fromstring(text, sep=' ')):.3f}")
PYEOF

numpy_report 26
