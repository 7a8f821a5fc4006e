#!/bin/sh
# Two interpreters share one external variable (a file marked shared, type
# 6): each increments it a thousand times under ⎕FHOLD of the variable's
# name, so the count must end at 2000; while one holds it, the other's hold
# waits.
# Usage: xvar_hold.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
F="$DIR/count"
out=$(printf "'%s' ⎕XT 'v'\nv←0\n" "$F" | "$BIN" -script 2>&1)
[ -z "$out" ] || { echo "making the variable: $out"; exit 1; }
printf '\006' | dd of="$F.TXV" bs=1 seek=1 conv=notrunc 2>/dev/null
# a worker waits for "$DIR/go" before it counts, so both count at once
# (bounded, so a lost script cannot leave it running)
R="$DIR/go"
WAIT="{_←⎕DL 0.02 ⋄ ⍵-1}⍣{(⍺=0)∨⎕NEXISTS '$R'}6000"
cat >"$DIR/inc" <<APL
'$F' ⎕XT 'v'
'ready'
_←$WAIT
_←{_←⎕FHOLD ⊂,'v' ⋄ v+←1 ⋄ _←⎕FHOLD ⍬ ⋄ 0}¨⍳1000
'done'
APL
"$BIN" -script <"$DIR/inc" >"$DIR/o1" 2>&1 &
a=$!
"$BIN" -script <"$DIR/inc" >"$DIR/o2" 2>&1 &
b=$!
n=0
until grep -q ready "$DIR/o1" 2>/dev/null && grep -q ready "$DIR/o2" 2>/dev/null; do
    sleep 0.05
    n=$((n + 1))
    [ "$n" -gt 6000 ] && break
    kill -0 "$a" 2>/dev/null && kill -0 "$b" 2>/dev/null || break
done
touch "$R"
wait $a $b
fails=0
for o in "$DIR/o1" "$DIR/o2"; do
    if [ "$(cat "$o")" != "$(printf 'ready\ndone')" ]; then
        echo "a worker failed:"
        cat "$o"
        fails=1
    fi
done
count=$(printf "'%s' ⎕XT 'v'\nv\n" "$F" | "$BIN" -script 2>&1)
[ "$count" = "2000" ] || { echo "count is $count, not 2000"; fails=1; }
[ "$fails" -eq 0 ] && echo "2 x 1000 increments gave $count"
[ "$fails" -eq 0 ]
