#!/bin/sh
# Runs the picture benchmarks and their counterparts in CPython and numpy:
# zlib.compress at level 6 plus zlib.crc32 of the same 3 MB of pixel bytes
# (MakePNG), and the same 16 MB BGRA buffer turned into 256⊥R G B as int32
# (⎕WG CBits); prints the mean times side by side.
# Usage: compare_numpy_pictures.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_(MakePNG|CBits)' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys, zlib
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np


def picture(n):
    i = np.arange(n, dtype=np.uint64)
    return ((i * 7 + i // 4093) & 255).astype(np.uint8)


rgb = picture(1000 * 1000 * 3).tobytes()
bgra = picture(2000 * 2000 * 4).reshape(2000, 2000, 4)


def png():
    zlib.crc32(zlib.compress(rgb, 6))


def cbits():
    return (bgra[:, :, 2].astype(np.int32) << 16) | (bgra[:, :, 1].astype(np.int32) << 8) | bgra[:, :, 0]


print(f"BM_MakePNG1000,{mean_ms(png):.3f}")
print(f"BM_CBits2000,{mean_ms(cbits):.3f}")
PYEOF

numpy_report 18
