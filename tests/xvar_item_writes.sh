#!/bin/sh
# An assignment that changes one item of a large nested external variable
# writes only that item's subtree: the item words of the stored blocks are
# read from the file before and after, and only the changed item's word moves.
# Several changed items, or a new shape, write the whole value again.
# Usage: xvar_item_writes.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cat >"$DIR/run.apl" <<APL
f←'$DIR/data'
words←{t←(f,'.TXV') ⎕NTIE 0 ⋄ a←(⊃⎕NREAD t 323 1 20){0=≢⍵:⍺ ⋄ (⊃⎕NREAD t 323 1 (⍺+8+4×⊃⍵))∇ 1↓⍵}⍵ ⋄ k←-⊃⎕NREAD t 323 1 a ⋄ r←⎕NREAD t 323 k (a+8) ⋄ r⊣⎕NUNTIE t}
v←(⍳2000) (2000⍴'ab') (1000⍴⊂⍳5) 'x'
f ⎕XT 'x' ⋄ x←v ⋄ ⎕EX 'x' ⋄ w0←words ⍬ ⋄ i0←words ,2
f ⎕XT 'x' ⋄ x[2]←⊂'new' ⋄ ⎕EX 'x' ⋄ w1←words ⍬
'top',w0≠w1
f ⎕XT 'x' ⋄ y←3⊃x ⋄ y[4]←⊂'deep' ⋄ x[3]←⊂y ⋄ ⎕EX 'x'
'deep',(w1≡words ⍬),(i0≠words ,2)/⍳1000
f ⎕XT 'x' ⋄ x←x ⋄ x[1]←x[1] ⋄ ⎕EX 'x'
'same',w1≡words ⍬
f ⎕XT 'x' ⋄ x[1 2]←'ab' ⋄ ⎕EX 'x'
'several',w1≠words ⍬
'checked',⍬≡⎕FCHK f,'.TXV'
APL
out=$("$BIN" -script <"$DIR/run.apl" 2>&1)
expected="top 0 1 0 0
deep 1 4
same 1
several 1 1 1 1
checked 1"
if [ "$out" != "$expected" ]; then
    echo "expected:"
    echo "$expected"
    echo "got:"
    echo "$out"
    exit 1
fi
echo "item writes: ok"
