#!/bin/sh
# Counts, under callgrind, the instructions one GUI event takes on the road
# of compare_python_gui_events.sh: queued by ⎕NQ from a :For loop, taken by
# ⎕DQ, run through a one-line dfn callback. A warm-up of 1e4 events lets the
# heap grow to its size; then 1e4 events less 100, divided by the difference.
# Usage: gui_events_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

script() {   # $1 file, $2 events measured
    printf '%s\n' "n←0 ⋄ cb←{n+←1 ⋄ 1}" \
        "'F'⎕WC'Form' ('Event' 'Close' 1)" \
        "'F.B'⎕WC'Button' ('Event' 'Select' 'cb')" \
        "⎕FX 'R←Run k;i' ':For i :In ⍳k' '⎕NQ ''F.B'' ''Select'' i' ':EndFor' '⎕NQ ''F'' ''Close''' 'R←⎕DQ ''F'''" \
        "r←Run 10000" "r←Run $2" ")off" >"$TMP/$1.apl"
}
script few 100
script many 10000
base=$(count "$TMP/few.apl")
total=$(count "$TMP/many.apl")
awk -v t="$total" -v b="$base" 'BEGIN { printf "event through ⎕NQ, ⎕DQ and a dfn callback: %.0f instr/event\n", (t - b) / 9900 }'
