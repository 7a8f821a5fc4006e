#!/bin/sh
# ⎕NAPPEND and ⎕NREAD of 100 MB against CPython writing and reading the same
# bytes with one call each, in the same run (best of five each).
# Usage: bench/compare_python_nfile.sh [path to tavrel]
T=${1:-build/tavrel}
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
cat >"$D/run.apl" <<EOF
x←100000000⍴⎕UCS 97 98 99
⎕FX 'Run' 'w←r←⍬' ':For i :In ⍳5' 't←(''$D/a'',⍕i) ⎕NCREATE 0' 's←⎕AI[3] ⋄ _←x ⎕NAPPEND t ⋄ w,←⎕AI[3]-s' 's←⎕AI[3] ⋄ y←⎕NREAD t 80 ¯1 0 ⋄ r,←⎕AI[3]-s' '⎕NUNTIE t ⋄ _←⎕NDELETE ''$D/a'',⍕i' ':EndFor'
Run
⎕←'tavrel ⎕NAPPEND 100 MB, ms: ',⍕⌊/w
⎕←'tavrel ⎕NREAD 100 MB, ms: ',⍕⌊/r
)off
EOF
"$T" MAXWS=2G -script "$D/run.apl" 2>&1
/usr/bin/python3 - "$D" <<'PY'
import os, sys, time
d = sys.argv[1]
x = b"abc" * 33333333 + b"a"
w = r = 1e9
for i in range(5):
    p = os.path.join(d, "p%d" % i)
    t = time.perf_counter()
    with open(p, "wb") as f:
        f.write(x)
    w = min(w, time.perf_counter() - t)
    t = time.perf_counter()
    with open(p, "rb") as f:
        y = f.read()
    r = min(r, time.perf_counter() - t)
    os.remove(p)
print("python write 100 MB, ms: %.0f" % (1000 * w))
print("python read 100 MB, ms: %.0f" % (1000 * r))
PY
