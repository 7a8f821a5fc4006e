#!/bin/sh
# An interpreter that associates names with new external-variable files one
# after another is killed at moments drawn from the round: every file left
# behind is an external variable's whole file (a name associated with it
# again has no value yet), never a short or half-made one. The last files
# made are the ones a kill can reach.
# Usage: xvar_create_kill.sh path/to/tavrel [rounds]
set -u
BIN=$1
ROUNDS=${2:-12}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cat >"$DIR/work" <<APL
_←⎕FX 'r←make i' '(''$DIR/v'',⍕i) ⎕XT ''x''' '⎕EX ''x''' 'r←0'
_←make 0
{}(⊂'ready')⎕NPUT '$DIR/ready'
_←make¨⍳1000000
APL
fails=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    rm -f "$DIR"/v*.TXV "$DIR/ready"
    "$BIN" -script <"$DIR/work" >/dev/null 2>&1 &
    pid=$!
    n=0
    until [ -e "$DIR/ready" ] || ! kill -0 "$pid" 2>/dev/null; do
        sleep 0.01
        n=$((n + 1))
        [ "$n" -gt 6000 ] && break
    done
    [ -e "$DIR/ready" ] || { echo "round $i: the worker never said ready"; fails=$((fails + 1)); }
    sleep "$(awk -v s="$i" 'BEGIN { srand(s + 11); printf "%.3f", 0.05 + rand() * 0.25 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # the files made before the last few were whole before the kill came
    for k in $(ls "$DIR" | sed -n 's/^v\([0-9]*\)\.TXV$/\1/p' | sort -n | tail -3); do
        f="$DIR/v$k.TXV"
        out=$(printf "'%s' ⎕XT 'x'\n{0::'damaged' ⋄ 6::'absent' ⋄ x}⍬\n" "$f" | "$BIN" -script 2>&1)
        if [ "$out" != "absent" ]; then
            echo "round $i: $(basename "$f") after the kill: $out"
            fails=$((fails + 1))
        fi
    done
    i=$((i + 1))
done
[ "$fails" -eq 0 ] || exit 1
echo "creation kills: ok"
