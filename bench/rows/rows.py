# The numpy and CPython rows of compare_rows.sh, on data like rows.apl's:
# each prints its name and its best time of one run in microseconds (best of
# five batches of k runs, k as in rows.apl).
import re
import time
import numpy as np


def best_us(k, f):
    f()
    best = None
    for _ in range(5):
        t = time.perf_counter()
        for _ in range(k):
            f()
        t = (time.perf_counter() - t) / k
        best = t if best is None or t < best else best
    return round(best * 1e6)


def loop(n):
    r = 0; i = 0
    while i < n:
        r = r + i; i = i + 1
    return r


rng = np.random.default_rng(1)
a = rng.random((500, 500)); b = rng.random((500, 500))
A = rng.random((1000, 1000)); B = rng.random((1000, 1000))
i32 = np.concatenate([[100000], rng.integers(0, 10000, 10_000_000)]).astype(np.int32)[1:]
i64 = i32.astype(np.int64)
x = rng.random(10_000_000)
y = x * (1 + 1e-15 * rng.integers(1, 3, 10_000_000))
txt = ("the quick brown fox jumps over the lazy dog " * 100000)[:4400000]

rows = [
    ("mm500", 10, lambda: a @ b),
    ("mm1000", 3, lambda: A @ B),
    ("sum_int32", 20, lambda: np.sum(i32)),
    ("sum_int64", 20, lambda: np.sum(i64)),
    ("sum_float", 20, lambda: np.sum(x)),
    ("max_float", 20, lambda: np.max(x)),
    ("equal_float", 10, lambda: x == y),
    ("find", 20, lambda: txt.count("fox")),
    ("find_sum", 20, lambda: txt.count("fox")),
    ("replace", 5, lambda: re.sub("fox", "cat", txt)),
    ("loop", 1, lambda: loop(1_000_000)),
]
for name, k, fn in rows:
    print(name, best_us(k, fn))
