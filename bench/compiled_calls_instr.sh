#!/bin/sh
# Counts, under callgrind, the instructions one call of a small function
# costs from a :While loop of a traditional function, interpreted (400⌶0)
# and compiled with the name source (2(400⌶)): the loop's run less the same
# loop reading a variable, divided by the count. named calls a defined
# function by its name, niladic a niladic one, local a defined function the
# loop function assigned to a local, derived a local holding +/, dfn a dfn
# written in the loop line, dfn+1 the dfn {⍵+1} written there, named dfn
# that dfn called by its name, operator a defined operator. The last two
# columns are a whole iteration of each loop (the loop's run less the same
# script looping no times, divided by the count), interpreted and compiled.
# Usage: compiled_calls_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

N=20000
loop() {   # $1 file, $2 compile (0 or 1), $3 the added value, $4 the count
    cmd=""
    [ "$2" = 1 ] && cmd="⋄ 2(400⌶)'calls'"
    printf "%s\n" "x←1 ⋄ ⎕FX 'r←Id y' 'r←y' ⋄ ⎕FX 'r←Get' 'r←x' ⋄ ⎕FX 'r←(f Op) y' 'r←f y' ⋄ Df←{⍵+1}" \
        "⎕FX 'r←calls n;i;g;s' 'g←Id ⋄ s←+/ ⋄ r←0 ⋄ i←0' ':While i<n' 'r←r+$3 ⋄ i←i+1' ':EndWhile' $cmd" \
        "r←calls ${4:-$N}" ")OFF" >"$TMP/$1.apl"
}
printf '%-10s %12s %12s %12s %12s\n' bench interpreted compiled 'loop interp' 'loop comp'
for c in 0 1; do loop "variable$c" "$c" "x"; loop "empty$c" "$c" "x" 0; done
b0=$(count "$TMP/variable0.apl")
b1=$(count "$TMP/variable1.apl")
e0=$(count "$TMP/empty0.apl")
e1=$(count "$TMP/empty1.apl")
for pair in "named:Id x" "niladic:Get" "local:g x" "derived:s x" "dfn:{⍵}x" "dfn+1:{⍵+1}x" "named dfn:Df x" "operator:Id Op x"; do
    name=${pair%%:*}
    expr=${pair#*:}
    loop "${name}0" 0 "$expr"
    loop "${name}1" 1 "$expr"
    t0=$(count "$TMP/${name}0.apl")
    t1=$(count "$TMP/${name}1.apl")
    awk -v a="$t0" -v b="$t1" -v x="$b0" -v y="$b1" -v e="$e0" -v f="$e1" -v n="$N" -v name="$name" \
        'BEGIN { printf "%-10s %12.0f %12.0f %12.0f %12.0f\n", name, (a - x) / n, (b - y) / n, (a - e) / n, (b - f) / n }'
done
