#!/bin/sh
# Counts, under callgrind, the instructions one statement with a dfn or dfn
# operator costs in a :While loop of a traditional function, interpreted
# (400⌶0) and compiled with the name source (2(400⌶)): the loop's run less
# the same loop adding a variable, divided by the count. paren applies a
# function in parentheses with a dfn operand, dyadic a local holding a
# dyadic dfn operator, array a dfn operator with an array left operand,
# lines a dfn written over two lines of the loop.
# Usage: compiled_dfnops_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

N=5000
loop() {   # $1 file, $2 compile (0 or 1), $3 the loop's statement lines
    cmd=""
    [ "$2" = 1 ] && cmd="⋄ 2(400⌶)'ops'"
    printf "%s\n" "x←1" \
        "⎕FX 'r←ops n;i;h' 'h←{⍺⍺ ⍵⍵ ⍵} ⋄ r←0 ⋄ i←0' ':While i<n' $3 'i←i+1' ':EndWhile' $cmd" \
        "r←ops $N" ")OFF" >"$TMP/$1.apl"
}
printf '%-10s %12s %12s\n' bench interpreted compiled
for c in 0 1; do loop "variable$c" "$c" "'r←r+x'"; done
b0=$(count "$TMP/variable0.apl")
b1=$(count "$TMP/variable1.apl")
for pair in "paren:'r←r+(÷∘{⍵-1}) 2'" "dyadic:'r←r++h- x'" "array:'r←r+2{⍺⍺+⍵⍵ ⍵}- x'" "lines:'r←r+{' '⍵}x'"; do
    name=${pair%%:*}
    lines=${pair#*:}
    loop "${name}0" 0 "$lines"
    loop "${name}1" 1 "$lines"
    t0=$(count "$TMP/${name}0.apl")
    t1=$(count "$TMP/${name}1.apl")
    awk -v a="$t0" -v b="$t1" -v x="$b0" -v y="$b1" -v n="$N" -v name="$name" \
        'BEGIN { printf "%-10s %12.0f %12.0f\n", name, (a - x) / n, (b - y) / n }'
done
