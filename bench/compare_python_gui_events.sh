#!/bin/sh
# GUI events: 1e4 events queued with ⎕NQ, then each run by ⎕DQ through a
# one-line dfn callback; compared in the same run with CPython moving 1e4
# items through a queue.Queue with a call each.
# Usage: bench/compare_python_gui_events.sh [path to tavrel]
T=${1:-build/tavrel}
S=$(mktemp)
printf '%s\n' "n←0 ⋄ cb←{n+←1 ⋄ 1}" \
    "'F'⎕WC'Form' ('Event' 'Close' 1)" \
    "'F.B'⎕WC'Button' ('Event' 'Select' 'cb')" \
    "⎕FX 'R←Run k' ':For i :In ⍳k' '⎕NQ ''F.B'' ''Select'' i' ':EndFor' '⎕NQ ''F'' ''Close''' 'R←⎕DQ ''F'''" \
    "r←Run 100" \
    "best←⌊/{t←⎕AI[3] ⋄ n←0 ⋄ r←Run 10000 ⋄ ⎕AI[3]-t}¨⍳5" \
    "⎕←'tavrel: 10000 events through ⎕NQ and ⎕DQ, best ms: ',⍕best" \
    "⎕←'callbacks run: ',⍕n" ")off" > "$S"
"$T" -script "$S" 2>&1
rm -f "$S"
/usr/bin/python3 - <<'PY'
import queue, time
def cb(m):
    return 1
best = None
for _ in range(5):
    t = time.perf_counter()
    q = queue.Queue()
    for i in range(1, 10001):
        q.put(("F.B", "Select", i))
    q.put(("F", "Close"))
    while True:
        m = q.get()
        if m[1] == "Close":
            break
        cb(m)
    ms = 1000 * (time.perf_counter() - t)
    best = ms if best is None else min(best, ms)
print("python: 10000 items through queue.Queue with a call each, best ms: %.1f" % best)
PY
