#!/bin/sh
# Printing in colour: a 4,000-line function measured and printed on the
# stand-in printer, against CPython wrapping the same lines with textwrap and
# writing them as coloured runs into a list. Both in one run, best of five.
# Usage: bench/print_bench.sh [build folder]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
B=${1:-"$HERE/../build"}
L=$(mktemp)
X=$(mktemp)
/usr/bin/python3 - "$L" <<'PY'
import sys
out = ["r←f x;a;b"]
for i in range(1, 4000):
    k = i % 4
    if k == 0: out.append("result%d←{⍺+⍵×2} 1 2 3 ⍝ add things 'quoted' and some more words to wrap past the width" % i)
    elif k == 1: out.append("  :If (x%d>0)∧y[1]=2 ⋄ z←'text' ⋄ :EndIf" % i)
    elif k == 2: out.append("⎕IO←0 ⋄ v%d←⍳10 ⋄ m←3 4⍴v ⋄ +/m ⋄ q←(a b c)←1 2 3 ⋄ w←⌽⍉m" % i)
    else: out.append("name.space.fn%d (a b c) ← 1.5E3 ¯2 0.25" % i)
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
g++ -std=c++20 -O2 -I"$HERE/../apl/dudav/src" "$HERE/print/print_colour.cpp" "$B/libtavrel_core.a" -o "$X" \
    -lpthread -lz -llz4 -lpcre -ldecnumber -ldouble-conversion -lffi -ldl -lpng -ljpeg -lgif 2>/dev/null || \
  g++ -std=c++20 -O2 -I"$HERE/../apl/dudav/src" "$HERE/print/print_colour.cpp" "$B/libtavrel_core.a" -o "$X" \
    -lpthread -lz -llz4 -lpcre -ldecnumber -ldouble-conversion -lffi -ldl -lpng -ljpeg
"$X" "$L"
/usr/bin/python3 - "$L" <<'PY'
import sys, time, textwrap
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    runs = []
    for n, l in enumerate(lines):
        for k, piece in enumerate(textwrap.wrap(l, 54) or [""]):
            # a coloured run per word, as a syntax-coloured line gives several
            for w in piece.split(" "):
                runs.append((n, k, w, 0x008000, 0xFFFFFF))
    best = min(best, time.perf_counter() - t)
print("CPython textwrap into %d coloured runs, ms: %.2f" % (len(runs), best * 1000))
PY
rm -f "$L" "$X"
