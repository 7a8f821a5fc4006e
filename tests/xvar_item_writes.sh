#!/bin/sh
# An assignment that changes one item of a large nested external variable
# writes only that item's subtree: the item words of the stored blocks are
# read from the file before and after, and only the changed item's word moves.
# Several changed items, or a new shape, write the whole value again. Then an
# interpreter is killed at random moments, during its first assignment or
# while it replaces single items: the next association reads every item
# whole, or no value while the first assignment was not done.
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

# a file marked shared (type 6), used by two at once: each one's single-item
# store reaches the other, and neither undoes the other's
S="$DIR/shared"
printf "'%s' ⎕XT 'x'\nx←{⍵,40⍴⍵}¨⍳300\n" "$S" | "$BIN" -script >/dev/null 2>&1
printf '\006' | dd of="$S.TXV" bs=1 seek=1 conv=notrunc 2>/dev/null
# the first waits until the second is done (a file says so), not for a time
printf "'%s' ⎕XT 'x'\nx[2]←⊂'from A'\n'held'\n_←{(⎕NEXISTS '%s')∨⍵>6000:0 ⋄ _←⎕DL 0.05 ⋄ ∇ ⍵+1}0\n(2⊃x) (3⊃x) (≢x)\n" "$S" "$DIR/go" | "$BIN" -script >"$DIR/held" 2>&1 &
pid=$!
n=0
until grep -q held "$DIR/held" 2>/dev/null; do
    sleep 0.02
    n=$((n + 1))
    # a loaded machine can take many seconds to start the first
    [ "$n" -gt 6000 ] && { echo "shared, the first never held the item"; kill "$pid"; exit 1; }
done
out=$(printf "'%s' ⎕XT 'y'\n2⊃y\ny[3]←⊂'from B'\n" "$S" | "$BIN" -script 2>&1)
: >"$DIR/go"
wait "$pid"
[ "$out" = "from A" ] || { echo "shared, the second read: $out"; exit 1; }
out=$(sed -n 2p "$DIR/held")
[ "$out" = " from A  from B  300" ] || { echo "shared, the first after the second: $out"; exit 1; }
out=$(printf "'shared',⍬≡⎕FCHK '%s.TXV'\n" "$S" | "$BIN" -script 2>&1)
[ "$out" = "shared 1" ] || { echo "shared, the check: $out"; exit 1; }

ROUNDS=${2:-8}
# The worker says when the file is associated and when the first assignment
# is done; odd rounds kill it during that first assignment, even ones during
# the item writes after it.
cat >"$DIR/work" <<APL
'$DIR/killed' ⎕XT 'x'
{}(⊂'tied')⎕NPUT '$DIR/tied'
x←{⍵,40⍴⍵}¨⍳300
{}(⊂'assigned')⎕NPUT '$DIR/assigned'
_←⎕FX 'r←step i' 'x[i]←⊂i,(?400)⍴i' 'r←0'
_←{step ?300}¨⍳1000000
APL
cat >"$DIR/check" <<APL
'$DIR/killed' ⎕XT 'x'
{0::'damaged' ⋄ 6::'absent' ⋄ (300=≢x)∧∧/(⍳300)=∊{∪⍵}¨x:'whole' ⋄ 'damaged'}⍬
APL
fails=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    rm -f "$DIR/killed.TXV" "$DIR/tied" "$DIR/assigned"
    "$BIN" -script <"$DIR/work" >/dev/null 2>&1 &
    pid=$!
    sign=assigned
    [ $((i % 2)) -eq 1 ] && sign=tied
    n=0
    until [ -e "$DIR/$sign" ] || ! kill -0 "$pid" 2>/dev/null; do
        sleep 0.01
        n=$((n + 1))
        [ "$n" -gt 6000 ] && break
    done
    [ -e "$DIR/$sign" ] || { echo "round $i: the worker never said $sign"; fails=$((fails + 1)); }
    # a kill moment drawn from the round, counted from the sign
    sleep "$(awk -v s="$i" 'BEGIN { srand(s + 5); printf "%.3f", rand() * 0.3 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    out=$("$BIN" -script <"$DIR/check" 2>&1)
    # before the first assignment is done the variable may have no value yet
    ok='^whole$'
    [ "$sign" = tied ] && ok='^\(whole\|absent\)$'
    if ! printf '%s\n' "$out" | grep -q "$ok"; then
        echo "round $i: after the kill the value is neither whole nor absent:"
        printf '%s\n' "$out"
        fails=$((fails + 1))
    fi
    i=$((i + 1))
done
[ "$fails" -eq 0 ] || exit 1
echo "item writes: ok"
