# The numpy and CPython rows of compare_numpy_marks.sh, on data like
# marks.apl's: each prints its name and its best time of one run in
# microseconds (best of five batches of k runs, k as in marks.apl).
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


def index_of(keys, probes):
    order = np.argsort(keys, kind="stable")
    s = keys[order]
    pos = np.searchsorted(s, probes)
    pos[pos == len(s)] = 0
    return np.where(s[pos] == probes, order[pos], len(s))


rng = np.random.default_rng(1)
f = rng.random(1_000_000)
g = rng.integers(0, 1000, 1_000_000)
a = rng.permutation(1_000_000)
b = rng.integers(0, 2_000_000, 1_000_000)
c = rng.integers(0, 1_000_000_000, 1_000_000)
x = rng.random(10_000_000)
y = x * (1 + 1e-15 * rng.integers(1, 3, 10_000_000))

rows = [
    ("grade_float", 10, lambda: np.argsort(f, kind="stable")),
    ("grade_int1000", 40, lambda: np.argsort(g, kind="stable")),
    ("index_of", 40, lambda: index_of(a, b)),
    ("member", 40, lambda: np.isin(b, a)),
    ("self_index", 10, lambda: np.unique(c, return_inverse=True)),
    ("sum_float", 20, lambda: np.sum(x)),
    ("max_float", 20, lambda: np.max(x)),
    ("equal_float", 10, lambda: x == y),
    ("loop", 1, lambda: loop(1_000_000)),
]
for name, k, fn in rows:
    print(name, best_us(k, fn))
