#!/bin/sh
# Runs the 'UTF-8' ⎕UCS benchmarks and the same conversions in CPython and
# numpy (text to an int16 byte vector and back), and prints the mean times
# side by side.
# Usage: compare_numpy_ucs.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_Utf8' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

# The OpenBLAS tuning variables are dropped for this command only.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

n = 10_000_000
ascii = ("abcdefghijklmnopqrstuvwxyz" * (n // 26 + 1))[:n]
mixed = ("abcdé€" * (n // 6 + 1))[:n]


def encode(s):
    return np.frombuffer(s.encode("utf-8"), np.uint8).astype(np.int16)


def decode(b):
    return b.astype(np.uint8).tobytes().decode("utf-8")


ab, mb = encode(ascii), encode(mixed)
print(f"BM_Utf8EncodeAscii,{mean_ms(lambda: encode(ascii)):.3f}")
print(f"BM_Utf8EncodeMixed,{mean_ms(lambda: encode(mixed)):.3f}")
print(f"BM_Utf8DecodeAscii,{mean_ms(lambda: decode(ab)):.3f}")
print(f"BM_Utf8DecodeMixed,{mean_ms(lambda: decode(mb)):.3f}")
PYEOF

numpy_report 22
