#!/bin/sh
# Indexed assignment: K single-element stores A[i]←i into an N-element vector
# must cost time in proportion to K, not to N (no copy per store). The loop is
# timed inside the interpreter and compared with the equivalent numpy loop in
# the same run.
# Usage: bench/assign_bench.sh [path to tavrel]
T=${1:-build/tavrel}
S=$(mktemp)
for case in "1000000 100000" "1000000 200000" "2000000 100000"; do
    set -- $case
    printf '%s\n' "⎕FX 'R←Run' 'A←$1⍴0' ':For i :In ⍳$2' 'A[i]←i' ':EndFor' 'R←+/A'" \
        "t←⎕AI[3] ⋄ r←Run ⋄ t←⎕AI[3]-t" "⎕←'tavrel: $2 stores into $1 elements, ms:' ⋄ ⎕←t" ")off" > "$S"
    "$T" -script "$S"
done 2>&1
rm -f "$S"
/usr/bin/python3 - <<'PY'
import time
try:
    import numpy as np
except ImportError:
    print("numpy not available"); raise SystemExit
for n, k in ((10**6, 10**5), (10**6, 2 * 10**5), (2 * 10**6, 10**5)):
    a = np.zeros(n, dtype=np.int32)
    t = time.perf_counter()
    for i in range(1, k + 1):
        a[i - 1] = i
    print("numpy: %d stores into %d elements, ms: %.1f" % (k, n, 1000 * (time.perf_counter() - t)))
PY
