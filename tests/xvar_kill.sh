#!/bin/sh
# Kills an interpreter with SIGKILL at random moments while it assigns large
# nested values (kept item by item) and small ones to an external variable:
# every time the next association must read back one whole value that was
# assigned (or none, when the kill came before the first), never a mixture or
# damage; a later writer must then assign, and the file check find nothing
# wrong. The next round's worker writes over what the kill left, too: a
# worker that stops on an error of its own fails the round.
# Usage: xvar_kill.sh path/to/tavrel [rounds]
# The kill moment is counted from when the worker reports the variable
# associated, so a loaded machine still kills it amid its assignments; every
# fourth round kills it early instead, while it starts or associates.
set -u
BIN=$1
ROUNDS=${2:-10}
DIR=$(mktemp -d)
. "$(dirname "$0")/kill_timing.sh"
trap 'rm -rf "$DIR"' EXIT
F="$DIR/v"
# value k: k items, each k followed by up to 40 copies of k, so a value is
# recognised whole by its own content; some assignments change one item only
cat >"$DIR/work" <<APL
'$F' ⎕XT 'x'
'tied'
_←⎕FX 'r←step k' 'x←{k,(?40)⍴k}¨⍳k' 'r←0'
_←⎕FX 'r←one k;n' 'n←≢x' 'x[?n]←⊂n,(?40)⍴n' 'r←0'
_←{(⍵>1)∧1=?3:one 0 ⋄ step(1+?3000)}¨⍳100000
APL
cat >"$DIR/check" <<APL
'$F' ⎕XT 'x'
⍝ the later guard is tried first: no value at all is VALUE ERROR
'whole',{0::0 ⋄ 6::1 ⋄ k←≢x ⋄ ∧/{(⊃⍵)=k}¨x}⍬
⍝ a later writer: a whole value, then one item
x←{k,(?40)⍴k}¨⍳k←1+?2000
x[?k]←⊂k,(?40)⍴k
'written',∧/{(⊃⍵)=k}¨x
f←⎕XT 'x'
⎕EX 'x'
'check',⍴'FORCE' ⎕FCHK f
APL
fails=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    # odd rounds find the file marked shared (type 6), so the update lock
    # and the header read afresh at every access take part
    if [ -f "$F.TXV" ]; then
        if [ $((i % 2)) -eq 1 ]; then type='\006'; else type='\002'; fi
        printf "$type" | dd of="$F.TXV" bs=1 seek=1 conv=notrunc 2>/dev/null
    fi
    : >"$DIR/wout"
    "$BIN" -script <"$DIR/work" >"$DIR/wout" 2>&1 &
    pid=$!
    pause_before_kill "$pid" "$i" 11 || true
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # a worker that stopped on an error of its own: a later writer failed
    if grep -qv '^tied$' "$DIR/wout"; then
        echo "round $i: the worker failed:"
        cat "$DIR/wout"
        fails=$((fails + 1))
    fi
    out=$("$BIN" -script <"$DIR/check" 2>&1)
    # the association itself must succeed too: nothing but the verdicts
    if [ "$out" != "$(printf 'whole 1\nwritten 1\ncheck 0')" ]; then
        echo "round $i: after the kill the variable is not whole:"
        printf '%s\n' "$out"
        fails=$((fails + 1))
    fi
    i=$((i + 1))
done
echo "$ROUNDS rounds, $fails failed"
[ "$fails" -eq 0 ]
