#!/bin/sh
# Ctrl-C stops a loop that traps an error on every turn, the first time, in
# every run: the interrupt is not lost on the error's road. Each run sends one
# SIGINT once the loop has said it runs, and must then show INTERRUPT.
# Usage: interrupt_trap_loop.sh path/to/tavrel [runs]
set -u
BIN=$1
RUNS=${2:-20}
DIR=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exec 3>&- 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT
# Tuned: how long one run may take to answer its Ctrl-C on a busy machine.
LIMIT_CS=3000
# waits for a condition in hundredths of a second; 1 when it never held
wait_for() {
    n=0
    until eval "$1"; do
        [ "$n" -ge "$LIMIT_CS" ] && return 1
        sleep 0.01
        n=$((n + 1))
    done
}
fails=0
r=0
while [ "$r" -lt "$RUNS" ]; do
    r=$((r + 1))
    rm -f "$DIR/in" "$DIR/out" "$DIR/ready"
    mkfifo "$DIR/in"
    "$BIN" -q <"$DIR/in" >"$DIR/out" 2>&1 &
    pid=$!
    exec 3>"$DIR/in"
    printf '%s\n' "⎕FX 'L;i' '{}(⊂''ready'')⎕NPUT''$DIR/ready''' ':Repeat' ':Trap 0' 'i←÷0' ':EndTrap' ':EndRepeat'" "L" >&3
    if ! wait_for '[ -e "$DIR/ready" ]'; then echo "run $r: the loop never started"; fails=$((fails + 1)); break; fi
    kill -INT "$pid"
    # the line after the interrupt runs once the loop has stopped
    printf "'after'\n)off\n" >&3
    exec 3>&-
    if ! wait_for '! kill -0 "$pid" 2>/dev/null'; then
        echo "run $r: the Ctrl-C was not taken"
        fails=$((fails + 1))
        kill -KILL "$pid"
    fi
    wait "$pid" 2>/dev/null
    pid=
    if ! grep -q '^INTERRUPT' "$DIR/out" || ! grep -q '^after' "$DIR/out"; then
        echo "run $r:"; cat "$DIR/out"; fails=$((fails + 1))
    fi
done
[ "$fails" -eq 0 ]
