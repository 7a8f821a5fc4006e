#!/bin/sh
# A reference that waits for the partner's next value ends in VALUE ERROR
# when the partner retracts meanwhile, instead of giving the old value.
# Usage: sv_wait_retract.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'kill $server $client 2>/dev/null; rm -rf "$DIR"' EXIT
server= client=
export XDG_RUNTIME_DIR="$DIR"
fail() {
    echo "$1"
    [ -f "$DIR/a.out" ] && { echo "--- server:"; cat "$DIR/a.out"; }
    [ -f "$DIR/b.out" ] && { echo "--- client:"; cat "$DIR/b.out"; }
    exit 1
}
until_line() { printf "_←{(⎕NEXISTS '%s')∨⍵>12000:⎕DL 0.01 ⋄ _←⎕DL 0.05 ⋄ ∇ ⍵+1}0" "$DIR/$1"; }
wait_for() {
    n=0
    until grep -qx "$2" "$DIR/$1" 2>/dev/null; do
        sleep 0.02
        n=$((n + 1))
        [ "$n" -gt 12000 ] && fail "no \"$2\" from $1"
    done
}
{
    printf "⎕WSID←'SVSERVER'\n"
    printf "X←42 ⋄ 'DDE:' ⎕SVO 'X'\n"
    printf "'A1'\n"
    until_line go; printf "\n"
    printf "⎕SVR 'X'\n"
    printf "'A2'\n"
} >"$DIR/a.apl"
cp "$BIN" "$DIR/svpeer" || fail "cannot copy the program"
"$DIR/svpeer" -script "$DIR/a.apl" >"$DIR/a.out" 2>&1 </dev/null &
server=$!
wait_for a.out A1
{
    printf "'DDE:svpeer|svserver' ⎕SVO 'X'\n"
    printf "1 1 1 1 ⎕SVC 'X'\n"
    printf "X\n"
    # the second reference waits for a value the partner never sets
    printf "⎕NUNTIE '%s' ⎕NCREATE 0 ⋄ {0::⎕EN ⋄ X}0\n" "$DIR/b1"
    printf "'B2'\n"
} >"$DIR/b.apl"
"$BIN" -script "$DIR/b.apl" >"$DIR/b.out" 2>&1 </dev/null &
client=$!
n=0
until [ -e "$DIR/b1" ]; do
    sleep 0.02
    n=$((n + 1))
    [ "$n" -gt 12000 ] && fail "the client never came to its wait"
done
# the client waits in the message loop once it has gone to sleep in a poll
n=0
until grep -q "poll" "/proc/$client/wchan" 2>/dev/null; do
    sleep 0.02
    n=$((n + 1))
    [ "$n" -gt 12000 ] && fail "the client never waited"
done
: >"$DIR/go"
wait "$client"
client=
wait "$server"
server=
expect_b="2
1 1 1 1
42
6
B2"
[ "$(cat "$DIR/b.out")" = "$expect_b" ] || fail "client output differs"
echo "a wait on a retracted share: ok"
