#!/bin/sh
# External variables: replacing one item of a large nested value writes only
# that item, so K single-item stores cost in proportion to K, not to the size
# of the value. Timed against storing the whole value K times in the same run.
# Usage: bench/xvar_item_bench.sh [path to tavrel]
T=${1:-build/tavrel}
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
for n in 300 3000; do
    cat >"$D/run.apl" <<APL
'$D/v$n' ⎕XT 'x'
x←{⍵,40⍴⍵}¨⍳$n
⎕FX 'r←item i' 'x[i]←⊂i,40⍴i' 'r←0'
⎕FX 'r←whole i;y' 'y←x ⋄ y[i]←⊂i,40⍴i ⋄ x←{1↓0,⍵}¨y' 'r←0'
t←⎕AI[3] ⋄ _←item¨?1000⍴$n ⋄ t←⎕AI[3]-t
⎕←'items $n: 1000 single-item stores, ms:',t
t←⎕AI[3] ⋄ _←whole¨?100⍴$n ⋄ t←⎕AI[3]-t
⎕←'items $n: 100 whole-value stores, ms:',t
)off
APL
    "$T" -script "$D/run.apl" 2>&1
done
