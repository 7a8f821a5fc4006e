#!/bin/sh
# The Event Viewer recording: 1e4 events queued with ⎕NQ and run by ⎕DQ
# through a one-line dfn callback, with the viewer closed, then docked and
# recording (keeping 500 rows), then closed again; compared in the same run
# with CPython formatting 1e4 rows of ten fields into a deque of 500. The
# viewer is a tool of the terminal session, so the program runs on a
# pseudo-terminal (script), fixes its functions from a file and writes its
# times to another.
# Usage: bench/compare_python_event_viewer.sh [path to tavrel]
T=${1:-build/tavrel}
DIR=$(mktemp -d /tmp/tavrel_spy_benchXXXXXX)
cat > "$DIR/run.aplf" <<'APL'
R←Run k;i
:For i :In ⍳k
    ⎕NQ'F.B' 'Select' i
:EndFor
⎕NQ'F' 'Close'
R←⎕DQ'F'
APL
cat > "$DIR/best.aplf" <<'APL'
R←Best k;t;r;j
R←⍬
:For j :In ⍳5
    t←⎕AI[3] ⋄ r←Run k ⋄ R,←⎕AI[3]-t
:EndFor
R←⌊/R
APL
cat > "$DIR/bench.aplf" <<APL
Bench out;c;s;a;o;x;r
n←0 ⋄ cb←{n+←1 ⋄ 1}
'F'⎕WC'Form' ('Event' 'Close' 1) ('Visible' 0)
'F.B'⎕WC'Button' ('Event' 'Select' 'cb')
r←Run 100 ⋄ c←Best 10000
o←2 ⎕NQ'⎕SE' 'DockSessionItem' 'Spy'
r←Run 100 ⋄ s←Best 10000
x←2 ⎕NQ'⎕SE' 'CloseSessionItem' 'Spy'
a←Best 10000
(⊂(⍕o) (⍕c) (⍕s) (⍕a) (⍕n)) ⎕NPUT out
APL
{
    # keys typed before the terminal is raw would be lost
    sleep 1
    for f in run best bench; do
        printf '%s\r' "r←⎕FX⊃⎕NGET'$DIR/$f.aplf' 1"
        sleep 0.3
    done
    printf '%s\r' "Bench '$DIR/times'"
    i=0
    while [ ! -s "$DIR/times" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
    printf '%s\r' ")off"
    sleep 1
} | TERM=xterm timeout 120 script -qfec "stty rows 24 cols 120; $T" /dev/null > /dev/null 2>&1
if [ -s "$DIR/times" ]; then
    { read -r opened; read -r closed; read -r recording; read -r after; read -r calls; } < "$DIR/times"
    echo "tavrel: viewer opened: $opened; callbacks run: $calls"
    echo "tavrel: 10000 events through ⎕NQ and ⎕DQ, viewer closed, best ms: $closed"
    echo "tavrel: 10000 events through ⎕NQ and ⎕DQ, viewer recording (500 rows), best ms: $recording"
    echo "tavrel: 10000 events through ⎕NQ and ⎕DQ, viewer closed again, best ms: $after"
else
    echo "tavrel: no times written"
fi
rm -rf "$DIR"
/usr/bin/python3 - <<'PY'
import collections, time
best = None
for _ in range(5):
    t = time.perf_counter()
    rows = collections.deque(maxlen=500)
    for i in range(1, 10001):
        s = time.localtime()
        rows.append(("#.F.B", "Button", "Select", "%d" % 30, "%d" % i, "cb", "%d" % 0, "%d" % 1, "%d" % i,
                     "%4i %2i %2i %2i %2i %2i %3i" % (s.tm_year, s.tm_mon, s.tm_mday, s.tm_hour, s.tm_min, s.tm_sec, 0)))
    ms = 1000 * (time.perf_counter() - t)
    best = ms if best is None else min(best, ms)
print("python: 10000 rows of ten fields formatted into a deque of 500, best ms: %.1f" % best)
PY
