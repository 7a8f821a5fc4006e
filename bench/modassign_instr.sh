#!/bin/sh
# Counts, under callgrind, the instructions one n+←1 takes: in a defined
# function's :For loop, and as a dfn's first statement called by each (the
# loop's own steps and the call of the dfn included). Runs of 1e5 less 1e3,
# divided by the difference. A time for 1e6 loop rounds follows, best of 5.
# Usage: modassign_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

loop() {   # $1 file, $2 rounds
    printf '%s\n' "⎕FX 'R←Run k;i;n' 'n←0' ':For i :In ⍳k' 'n+←1' ':EndFor' 'R←n'" "r←Run $2" ")off" >"$TMP/$1.apl"
}
dfn() {
    printf '%s\n' "n←0 ⋄ cb←{n+←1 ⋄ 1}" "r←cb¨⍳$2" ")off" >"$TMP/$1.apl"
}
loop lfew 1000
loop lmany 100000
dfn dfew 1000
dfn dmany 100000
for k in l d; do
    base=$(count "$TMP/${k}few.apl")
    total=$(count "$TMP/${k}many.apl")
    what="n+←1 in a :For loop"
    [ "$k" = d ] && what="{n+←1 ⋄ 1} called by each"
    awk -v t="$total" -v b="$base" -v w="$what" 'BEGIN { printf "%s: %.0f instr/round\n", w, (t - b) / 99000 }'
done
loop time 1000000
best=""
for i in 1 2 3 4 5; do
    s=$(date +%s%N)
    "$BIN" -script "$TMP/time.apl" >/dev/null
    e=$(date +%s%N)
    t=$(( (e - s) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "1e6 rounds of n+←1 in a :For loop: best ${best} us (start-up included)"
