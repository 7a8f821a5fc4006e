#!/bin/sh
# Runs the index-of and membership benchmarks and the same searches in numpy
# (index-of by stable argsort, searchsorted and compare; membership by isin),
# one after the other, and prints the two mean times side by side.
# Usage: compare_numpy_search.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_(IndexOf|Member)' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 1_000_000
rng = np.random.default_rng(1)

def data(step):
    keys = rng.permutation(n).astype(np.int32) * np.int32(step)
    k = rng.integers(0, n, n)
    present = rng.integers(0, 2, n).astype(bool)
    absent = k * step + 1 if step > 1 else n + k
    probes = np.where(present, k * step, absent).astype(np.int32)
    return keys, probes

def index_of(keys, probes):
    order = np.argsort(keys, kind="stable")
    s = keys[order]
    pos = np.searchsorted(s, probes)
    pos[pos == len(s)] = 0
    return np.where(s[pos] == probes, order[pos], len(s))

for name, step in (("Spread", 1000), ("Dense", 1)):
    keys, probes = data(step)
    print(f"BM_IndexOf{name},{mean_ms(lambda: index_of(keys, probes)):.3f}")
    print(f"BM_Member{name},{mean_ms(lambda: np.isin(probes, keys)):.3f}")
PYEOF

numpy_report 20
