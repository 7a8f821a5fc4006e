#!/bin/sh
# Assigning a ⎕SM of 10,000 character fields against CPython checking the
# same rows and writing their texts into a list of 25 strings, in the same
# run (best of five each).
# Usage: bench/compare_python_sm.sh [path to tavrel]
T=${1:-build/tavrel}
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
cat >"$D/run.apl" <<'EOF2'
n←10000
f←⍉↑(n⍴⊂'field text')(1+25|⍳n)(1+(⍳n)|⍨60)
⎕FX 'Run' 'r←⍬' ':For i :In ⍳5' 's←⎕AI[3] ⋄ {⎕SM←f}¨⍳20 ⋄ r,←(⎕AI[3]-s)÷20' ':EndFor'
Run
⎕←'tavrel ⎕SM←10,000 fields, ms: ',⍕⌊/r
)off
EOF2
"$T" -script "$D/run.apl" 2>&1
/usr/bin/python3 - <<'PY'
import time
n = 10000
rows = [("field text", 1 + (i + 1) % 25, 1 + (i + 1) % 60) for i in range(n)]
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    screen = [" " * 79 for _ in range(25)]
    for text, r, c in rows:
        if not isinstance(text, str) or not isinstance(r, int) or not isinstance(c, int):
            raise TypeError
        if r < 1 or c < 1 or r > 25 or c > 79:
            raise ValueError
        line = screen[r - 1]
        w = min(len(text), 79 - (c - 1))
        screen[r - 1] = line[: c - 1] + text[:w] + line[c - 1 + w :]
    best = min(best, time.perf_counter() - t)
print("python check and paint 10,000 rows, ms: %.1f" % (1000 * best))
PY
