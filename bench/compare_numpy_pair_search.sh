#!/bin/sh
# Runs pair_search_bench.sh (float and complex searches of 1e5 and 1e6 items
# through the type-pair kernels) and the nearest numpy operations on data of
# the same sizes, both in processor time (numpy compares exactly: index-of
# by stable argsort, searchsorted and compare; membership and the set
# functions by isin; unique by np.unique), and prints the two times side by
# side.
# Usage: compare_numpy_pair_search.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
PY=python3
"$PY" -c "import numpy" 2>/dev/null || PY=/usr/bin/python3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
"$HERE/pair_search_bench.sh" "$BIN" "$REPS" >"$TMP/ours.txt"
"$PY" - >"$TMP/numpy.txt" <<'PYEOF'
import time
import numpy as np

# processor time, best of five, as the searches on our side are timed
def mean_ms(f):
    f()
    best = None
    for _ in range(5):
        t0 = time.process_time()
        f()
        t = (time.process_time() - t0) * 1e3
        best = t if best is None or t < best else best
    return best

rng = np.random.default_rng(1)

def index_of(keys, probes):
    order = np.argsort(keys, kind="stable")
    s = keys[order]
    pos = np.searchsorted(s, probes)
    pos[pos == len(s)] = 0
    return np.where(s[pos] == probes, order[pos], len(s))

def cindex_of(keys, probes):
    # complex numbers order by real part, then imaginary part
    return index_of(keys, probes)

for n, tag in ((100000, "1e5"), (1000000, "1e6")):
    a = rng.permutation(10 * n)[:n] / 7
    b = a[rng.integers(0, n, n)] + rng.integers(0, 2, n) / 14
    print(f"f {tag} ⍳|{mean_ms(lambda: index_of(a, b)):.0f}")
    print(f"f {tag} ∊|{mean_ms(lambda: np.isin(b, a)):.0f}")
    print(f"f {tag} ∪|{mean_ms(lambda: np.concatenate((a, b[~np.isin(b, a)]))):.0f}")
    print(f"f {tag} ∩|{mean_ms(lambda: b[np.isin(b, a)]):.0f}")
    print(f"f {tag} ~|{mean_ms(lambda: b[~np.isin(b, a)]):.0f}")
    print(f"f {tag} unique|{mean_ms(lambda: np.unique(b, return_index=True)):.0f}")
    print(f"f {tag} x⍳x|{mean_ms(lambda: index_of(a, a)):.0f}")
    c = a + 1j * a[::-1]
    d = b + 1j * b[::-1]
    print(f"c {tag} ⍳|{mean_ms(lambda: cindex_of(c, d)):.0f}")
    print(f"c {tag} ∊|{mean_ms(lambda: np.isin(d, c)):.0f}")
    print(f"c {tag} unique|{mean_ms(lambda: np.unique(d, return_index=True)):.0f}")
PYEOF
echo "numpy $("$PY" -c 'import numpy; print(numpy.__version__)') (exact comparison; ours within ⎕CT unless ct0)"
printf '%-16s %10s %10s\n' operation 'tavrel ms' 'numpy ms'
awk -F'|' 'FNR == NR { np[$1] = $2; next }
{ n = split($0, f, " "); t = f[n]; k = $0; sub(/ +[0-9]+$/, "", k); printf "%-16s %10s %10s\n", k, t, (k in np) ? np[k] : "-" }' \
    "$TMP/numpy.txt" "$TMP/ours.txt"
