#!/bin/sh
# A variable shared by two interpreters: a client offer couples with a
# server's, references get the partner's value, assignments reach the
# partner, access control reads mirrored on the other side, the root's DDE
# event fires, and a retraction on either side uncouples. The server runs
# as a copy of the program under another name, which it answers to as well
# as to "Tavrel".
# Usage: sv_processes.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$DIR"' EXIT
server=
# the processes of this test meet in a bus folder of their own
export XDG_RUNTIME_DIR="$DIR"
fail() {
    echo "$1"
    [ -f "$DIR/a.out" ] && { echo "--- server:"; cat "$DIR/a.out"; }
    [ -f "$DIR/b.out" ] && { echo "--- client:"; cat "$DIR/b.out"; }
    exit 1
}
# A line that waits, serving messages, until a file exists (a readiness sign).
# The partner wrote its messages before the file appeared, so they are already
# here; one more short serving pass takes them in before the line ends.
until_line() { printf "_←{(⎕NEXISTS '%s')∨⍵>12000:⎕DL 0.01 ⋄ _←⎕DL 0.05 ⋄ ∇ ⍵+1}0" "$DIR/$1"; }
# Waits until a process's output holds a line.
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
    printf "'.' ⎕WS 'Event' 'DDE' 1\n"
    printf "X←'from the server' ⋄ 'DDE:' ⎕SVO 'X'\n"
    printf "'A1'\n"
    until_line go1; printf "\n"
    printf "⎕SVO 'X' ⋄ X\n"
    printf "1 0 0 1 ⎕SVC 'X'\n"
    printf "X←2 3⍴⍳6\n"
    printf "'A2'\n"
    until_line go2; printf "\n"
    printf "⎕SVO 'X' ⋄ X\n"
    # the changes were told as the root's DDE event
    printf "2⊃⎕DQ '.'\n"
    printf "'A3'\n"
} >"$DIR/a.apl"
cp "$BIN" "$DIR/svpeer" || fail "cannot copy the program"
"$DIR/svpeer" -script "$DIR/a.apl" >"$DIR/a.out" 2>&1 </dev/null &
server=$!
wait_for a.out A1
{
    printf "⎕WSID←'SVCLIENT'\n"
    printf "'DDE:svpeer|svserver' ⎕SVO 'X'\n"
    printf "⎕SVO 'X' ⋄ X\n"
    printf "X←'from the client'\n"
    printf "'B1'\n"
    until_line go1b; printf "\n"
    printf "⎕SVC 'X' ⋄ ⎕SVS 'X'\n"
    printf "X\n"
    printf "⎕SVR 'X'\n"
    printf "⎕SVO 'X' ⋄ X\n"
    printf "'B2'\n"
} >"$DIR/b.apl"
"$BIN" -script "$DIR/b.apl" >"$DIR/b.out" 2>&1 </dev/null &
client=$!
wait_for b.out B1
: >"$DIR/go1"
wait_for a.out A2
: >"$DIR/go1b"
wait "$client"
: >"$DIR/go2"
wait "$server"
server=
expect_a="1
A1
2
from the client
1 0 0 1
A2
1
1 2 3
4 5 6
DDE
A3"
expect_b="2
2
from the server
B1
0 1 1 0
0 1 0 1
1 2 3
4 5 6
2
0
1 2 3
4 5 6
B2"
[ "$(cat "$DIR/a.out")" = "$expect_a" ] || fail "server output differs"
[ "$(cat "$DIR/b.out")" = "$expect_b" ] || fail "client output differs"
echo "shared variables between processes: ok"
