#!/bin/sh
# Find: a search that finds nothing in 100,000 lines, through the Find engine
# over a table of lines as an edit window gives them, against CPython's
# str.find over the same lines. Both in one run, best of five each.
# Usage: bench/find_bench.sh [build folder]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
B=${1:-"$HERE/../build"}
L=$(mktemp)
X=$(mktemp)
/usr/bin/python3 - "$L" <<'PY'
import sys
out = []
for i in range(100000):
    k = i % 4
    if k == 0: out.append("result%d←{⍺+⍵×2} 1 2 3 ⍝ add things 'quoted'" % i)
    elif k == 1: out.append("  :If (x%d>0)∧y[1]=2 ⋄ z←'text' ⋄ :EndIf" % i)
    elif k == 2: out.append("⎕IO←0 ⋄ v%d←⍳10 ⋄ m←3 4⍴v ⋄ +/m" % i)
    else: out.append("name.space.fn%d (a b c) ← 1.5E3 ¯2 0.25" % i)
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
g++ -std=c++20 -O2 -I"$HERE/../apl/dudav/src" "$HERE/find/find_search.cpp" "$B/libtavrel_core.a" -o "$X" \
    -lpthread -lz -llz4 -lpcre -ldecnumber -ldouble-conversion
"$X" "$L"
/usr/bin/python3 - "$L" <<'PY'
import sys, time
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    for l in lines:
        if l.find("zqxj") >= 0:
            break
    best = min(best, time.perf_counter() - t)
print("CPython str.find over %d lines, ms: %.2f" % (len(lines), best * 1000))
PY
rm -f "$L" "$X"
