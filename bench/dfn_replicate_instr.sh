#!/bin/sh
# Counts, under callgrind, the instructions one call of a small dfn costs,
# interpreted (400⌶0) and compiled (400⌶7): replicate {(⍵>0)/⍵}, expansion
# {1 1 0 1 1 0 1 1\⍵}, each {⍵+¨1} and replicate under each {2/¨⍵} on a short
# vector, called from a :While loop; the loop's run less the same loop
# reading the vector, divided by the count.
# Usage: dfn_replicate_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

N=20000
loop() {   # $1 file, $2 compile mode, $3 the dfn ({} for none)
    call="f v"
    [ "$3" = "{}" ] && call="v"
    printf "%s\n" "v←¯1 2 3 0 5 ¯6" "⎕FX 'r←calls n;i' 'i←0' ':While i<n' 'r←$call ⋄ i←i+1' ':EndWhile'" \
        "⎕ML←⎕ML⊣400⌶$2" "f←$3" "r←calls $N" ")OFF" >"$TMP/$1.apl"
}
printf '%-22s %12s %12s\n' dfn interpreted compiled
for m in 0 7; do loop "base$m" "$m" "{}"; done
b0=$(count "$TMP/base0.apl")
b7=$(count "$TMP/base7.apl")
for f in '{(⍵>0)/⍵}' '{1 1 0 1 1 0 1 1\⍵}' '{⍵+¨1}' '{2/¨⍵}'; do
    loop t0 0 "$f"
    loop t7 7 "$f"
    t0=$(count "$TMP/t0.apl")
    t7=$(count "$TMP/t7.apl")
    awk -v a="$t0" -v b="$t7" -v x="$b0" -v y="$b7" -v n="$N" -v name="$f" \
        'BEGIN { printf "%-22s %12.0f %12.0f\n", name, (a - x) / n, (b - y) / n }'
done
