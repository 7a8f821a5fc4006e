#!/bin/sh
# The platform layer beside Python in the same run: 1e6 messages posted and
# dispatched against 1e6 items through a collections.deque with a call each,
# and 1e4 rectangles filled against numpy assigning the same slices.
# Usage: compare_platform.sh [path/to/tavrel_bench]
. "$(dirname "$0")/numpy_common.sh"

"$BIN" --benchmark_filter='^BM_(PostDispatch|FillRect)' --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"

env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$PY" - >"$TMP/numpy.csv" <<'PYEOF'
import os, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from numpy_timing import mean_ms
from collections import deque
import numpy as np

total = [0]
def proc(m):
    total[0] += m

def post_dispatch():
    q = deque()
    for _ in range(1000):
        for _ in range(1000):
            q.append(1)
        while q:
            proc(q.popleft())

x = 12345
def nxt():
    global x
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF
    return x
rects = []
for _ in range(10000):
    l, t, w, h = nxt() % 1024, nxt() % 768, nxt() % 256, nxt() % 256
    rects.append((l, t, min(1024, l + w), min(768, t + h)))
surface = np.zeros((768, 1024), np.uint32)
def fill():
    for l, t, r, b in rects:
        surface[t:b, l:r] = 0x0A141E

print(f"BM_PostDispatch1e6,{mean_ms(post_dispatch):.3f}")
print(f"BM_FillRect1e4,{mean_ms(fill):.3f}")
PYEOF

numpy_report 22
