#!/bin/sh
# Syntax colouring: 200⌶ over 10,000 lines of APL, timed inside the
# interpreter, against CPython's tokenize module over the same text. Both in
# one run.
# Usage: bench/colour_bench.sh [path to tavrel]
T=${1:-build/tavrel}
S=$(mktemp)
L=$(mktemp)
/usr/bin/python3 - "$L" <<'PY'
import sys
lines = []
for i in range(10000):
    k = i % 4
    if k == 0: lines.append("result%d←{⍺+⍵×2} 1 2 3 ⍝ add things 'quoted'" % i)
    elif k == 1: lines.append("  :If (x%d>0)∧y[1]=2 ⋄ z←'text' ⋄ :EndIf" % i)
    elif k == 2: lines.append("⎕IO←0 ⋄ v%d←⍳10 ⋄ m←3 4⍴v ⋄ +/m" % i)
    else: lines.append("name.space.fn%d (a b c) ← 1.5E3 ¯2 0.25" % i)
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
printf '%s\n' "t←⊃⎕NGET '$L' 1" "⍴t" "s←⎕AI[3] ⋄ r←{200⌶(⍵ 0)}¨5⍴⊂t ⋄ s←⎕AI[3]-s" \
    "⎕←'tavrel: 200⌶ over 10000 lines, ms (best of 5 as mean):' ⋄ ⎕←s÷5" ")off" > "$S"
MAXWS=512M "$T" -script "$S" 2>&1
/usr/bin/python3 - "$L" <<'PY'
import io, sys, time, tokenize
text = open(sys.argv[1], encoding="utf-8").read()
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    n = 0
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            n += 1
    except (tokenize.TokenError, IndentationError, SyntaxError):
        pass
    best = min(best, time.perf_counter() - t)
print("CPython tokenize over the same text (%d tokens), ms:" % n, round(best * 1000, 1))
PY
rm -f "$S" "$L"
