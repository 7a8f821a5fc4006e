#!/bin/sh
# Runs the graphical-object benchmark beside numpy in the same run: 10 000
# filled rectangles (the same places and sizes, outline and fill in one
# colour) assigned as slices of a 768×1024 uint32 picture, then converted to
# int32 as CBits is; prints the mean times side by side.
# Usage: compare_numpy_gfx.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_RectItemsIntoBitmap' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
import numpy as np

i = np.arange(10000)
xs, ys = 37 * i % 1000, 53 * i % 740
ws, hs = 1 + 7 * i % 24, 1 + 11 * i % 24
items = list(zip(xs.tolist(), ys.tolist(), ws.tolist(), hs.tolist()))


def rects():
    a = np.full((768, 1024), 0xFFFFFF, dtype=np.uint32)
    for x, y, w, h in items:
        a[y:y + h, x:x + w] = 0  # outline and fill in the one colour
    return a.astype(np.int32)


print(f"BM_RectItemsIntoBitmap,{mean_ms(rects):.3f}")
PYEOF

numpy_report 24
