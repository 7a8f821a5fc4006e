#!/bin/sh
# ⍕¨ on simple numeric vectors of 1e6 items (Booleans, int32, float64): the
# chunked road against the item-by-item road ({⍕⍵}¨, the same texts) and
# CPython's [str(x) for x in v], in one run. Prints each time (best of five,
# in milliseconds) and how many times faster the chunked road is than each.
# Usage: format_each_bench.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
PY=/usr/bin/python3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat >"$TMP/f.apl" <<'APL'
⎕IO←1 ⋄ ⎕RL←1
⎕FX 't←time E∆;J∆;S∆;B∆;R∆' 'B∆←1E9' ':For J∆ :In ⍳5' 'S∆←⎕AI[3]' 'R∆←⍎E∆' 'B∆←B∆⌊⎕AI[3]-S∆' ':EndFor' 't←B∆'
b←1E6⍴1 0 0 ⋄ i←¯1E9+?1E6⍴2E9 ⋄ f←(?1E6⍴0)×10*¯5+?1E6⍴10
⎕←'bool' (time '⍕¨b') (time '{⍕⍵}¨b')
⎕←'int32' (time '⍕¨i') (time '{⍕⍵}¨i')
⎕←'float64' (time '⍕¨f') (time '{⍕⍵}¨f')
)OFF
APL
cat >"$TMP/f.py" <<'PY'
import random, time
random.seed(1)
rows = {
    "bool": [(0, 1, 1)[k % 3] == 0 and 1 or 0 for k in range(1_000_000)],
    "int32": [random.randrange(-10**9, 10**9) for _ in range(1_000_000)],
    "float64": [random.random() * 10.0 ** random.randrange(-4, 6) for _ in range(1_000_000)],
}
for name, v in rows.items():
    best = None
    for _ in range(5):
        t = time.perf_counter()
        r = [str(x) for x in v]
        t = time.perf_counter() - t
        best = t if best is None or t < best else best
    print(name, round(best * 1000))
PY
"$BIN" MAXWS=2G -script "$TMP/f.apl" | awk 'NF == 3' >"$TMP/ours"
"$PY" "$TMP/f.py" >"$TMP/theirs"
printf '%-8s %10s %10s %10s %8s %8s\n' type 'chunks ms' 'items ms' 'python ms' '×items' '×python'
awk 'FNR == NR { py[$1] = $2; next }
    { c = $2 < 1 ? 1 : $2
      printf "%-8s %10d %10d %10d %8.2f %8.2f\n", $1, $2, $3, py[$1], $3 / c, py[$1] / c }' "$TMP/theirs" "$TMP/ours"
