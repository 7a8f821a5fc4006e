#!/bin/sh
# Kills an interpreter with SIGKILL at random moments while it assigns large
# nested values (kept item by item) and small ones to an external variable:
# every time the next association must read back one whole value that was
# assigned (or none, when the kill came before the first), never a mixture or
# damage.
# Usage: xvar_kill.sh path/to/tavrel [rounds]
set -u
BIN=$1
ROUNDS=${2:-10}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
F="$DIR/v"
# value k: k items, each k followed by up to 40 copies of k, so a value is
# recognised whole by its own content
cat >"$DIR/work" <<APL
'$F' ⎕XT 'x'
_←⎕FX 'r←step k' 'x←{k,(?40)⍴k}¨⍳k' 'r←0'
_←{step(1+?3000)}¨⍳100000
APL
cat >"$DIR/check" <<APL
'$F' ⎕XT 'x'
⍝ the later guard is tried first: no value at all is VALUE ERROR
'whole',{0::0 ⋄ 6::1 ⋄ k←≢x ⋄ ∧/{(⊃⍵)=k}¨x}⍬
APL
fails=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    "$BIN" -script <"$DIR/work" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v s="$i" 'BEGIN { srand(s + 11); printf "%.3f", 0.1 + rand() * 0.5 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    out=$("$BIN" -script <"$DIR/check" 2>&1)
    # the association itself must succeed too: nothing but the verdict
    if [ "$out" != "whole 1" ]; then
        echo "round $i: after the kill the value is not whole:"
        printf '%s\n' "$out"
        fails=$((fails + 1))
    fi
    i=$((i + 1))
done
echo "$ROUNDS rounds, $fails failed"
[ "$fails" -eq 0 ]
