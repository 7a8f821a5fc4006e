#!/bin/sh
# Counts the instructions one call of a small traditional function costs from
# a :While loop, under callgrind: the loop's run less the same loop reading a
# variable, divided by the count. niladic, monadic and dyadic are one-line
# functions (r←x, r←y+1, r←a+b); twoline is r←x with a blank second line,
# which the quick lines pass by as the line loop does; general is r←x
# followed by r←r, which takes the whole call road (frame, localisation,
# line walk, pop); general5 has three more r←r lines, genmonadic and
# gendyadic are the same road with arguments, locals has two locals and a
# label, sysvar a localised ⎕IO.
# Usage: call_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

loop() {   # $1 file, $2 the function's definition, $3 the added value
    printf "x←1 ⋄ %s ⋄ ⎕FX 'r←calls n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+%s ⋄ i←i+1' ':EndWhile' ⋄ r←calls 100000\n)OFF\n" \
        "$2" "$3" >"$TMP/$1.apl"
}
loop variable "y←0" "x"
loop niladic "⎕FX 'r←Get' 'r←x'" "Get"
loop monadic "⎕FX 'r←Id y' 'r←y+1'" "Id x"
loop dyadic "⎕FX 'r←a Add b' 'r←a+b'" "x Add x"
loop twoline "⎕FX 'r←Get' 'r←x' ''" "Get"
loop general "⎕FX 'r←Get' 'r←x' 'r←r'" "Get"
loop general5 "⎕FX 'r←Get' 'r←x' 'r←r' 'r←r' 'r←r' 'r←r'" "Get"
loop genmonadic "⎕FX 'r←Id y' 'r←y' 'r←r'" "Id x"
loop gendyadic "⎕FX 'r←a Add b' 'r←a+b' 'r←r'" "x Add x"
loop locals "⎕FX 'r←Get;a;b' 'a←x' 'L:b←a' 'r←b'" "Get"
loop sysvar "⎕FX 'r←Get;⎕IO' '⎕IO←0' 'r←x'" "Get"

base=$(count "$TMP/variable.apl")
printf '%-10s %14s\n' bench 'instr/call'
for name in niladic monadic dyadic twoline general general5 genmonadic gendyadic locals sysvar; do
    total=$(count "$TMP/$name.apl")
    awk -v t="$total" -v b="$base" -v name="$name" 'BEGIN { printf "%-10s %14.0f\n", name, (t - b) / 100000 }'
done
