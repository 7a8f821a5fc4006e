#!/bin/sh
# Kills an interpreter with SIGKILL at random moments while it appends,
# replaces and drops components of a journaled file: every time the file
# must tie, every component must read back a value that was committed, and
# a forced check must find nothing wrong.
# Usage: cfile_kill.sh path/to/tavrel [rounds]
# With CFILE_KILL_KEEP=dir, a file found damaged is copied into dir with the
# round's worker script, named for the round and its tie mode. With
# CFILE_KILL_MODE=exclusive, batch, shared or transaction only the rounds of
# that mode run.
# The kill moment is counted from when the worker reports the file tied, so a
# loaded machine still kills it amid its updates; every fourth round kills it
# early instead, while it starts, ties or finishes a transaction left behind,
# often before any component exists.
# Batch rounds tie a second file (journaled, checksummed, without transactions)
# exclusively and append runs of components, each run mostly held back and
# written out together later; a few components of a run are read or replaced
# in place before it is written out.
set -u
BIN=$1
ROUNDS=${2:-20}
DIR=$(mktemp -d)
. "$(dirname "$0")/kill_timing.sh"
trap 'rm -rf "$DIR"' EXIT
F="$DIR/k"
F2="$DIR/b"

printf "'%s' ⎕FCREATE⍠'B' 1⊢1\n⎕FUNTIE 1\n" "$F" | "$BIN" -script >/dev/null 2>&1
printf "'%s' ⎕FCREATE⍠'J' 1⍠'C' 1⊢1\n⎕FUNTIE 1\n" "$F2" | "$BIN" -script >/dev/null 2>&1
# component k always holds k followed by some copies of k, so any committed
# version of it is recognised
# some rounds tie the file shared, so the update lock and the re-read header
# take part too; others work under a transaction ID of their own, so a
# transaction is started, and the one a killed round left is finished;
# half the replacements keep the length, so the record is rewritten in place
worker() {
    printf '%s\n' "$1"
    cat <<APL
'tied'
step←{k←¯1+2⊃⎕FSIZE 1 ⋄ (k<5)∨1=?3:((1+k),(?200)⍴1+k)⎕FAPPEND 1 ⋄ (k>10)∧1=?15:⎕FDROP 1 ¯1 ⋄ c←?k ⋄ n←(1+1=?2)⊃(¯1+≢⎕FREAD 1 c)(?300) ⋄ (c,n⍴c)⎕FREPLACE 1 c}
{_←step ⍵}¨⍳300000
APL
}
batch_worker() {
    printf "'%s' ⎕FTIE 1\n" "$F2"
    cat <<APL
'tied'
add←{((1+⍵),(?1+299×1=?10)⍴1+⍵)⎕FAPPEND 1}
run←{k←¯1+2⊃⎕FSIZE 1 ⋄ _←add¨k+¯1+⍳1+?40 ⋄ c←?¯1+2⊃⎕FSIZE 1 ⋄ 1=?3:(c,(¯1+≢⎕FREAD 1 c)⍴c)⎕FREPLACE 1 c ⋄ 1=?3:≢⎕FREAD 1 c ⋄ (k>10)∧1=?8:⎕FDROP 1 ¯1 ⋄ 0}
{_←run ⍵}¨⍳300000
APL
}
check() {
    cat <<APL
'$1' ⎕FTIE 1
s←⎕FSIZE 1
'components',(2⊃s)-1⊃s
⍝ each over no components would still read one, for the prototype; a file
⍝ grown large over many rounds is read 10000 components at a time
k←(2⊃s)-1⊃s
'readable',{0=k:1 ⋄ ∧/{∧/{x←⎕FREAD 1 ⍵ ⋄ ∧/x=⍵}¨(1⊃s)+(⍵×10000)+¯1+⍳10000⌊k-⍵×10000}¨¯1+⍳⌈k÷10000}0
⎕FUNTIE 1
'check',⍴'FORCE' ⎕FCHK '$1'
APL
}

fails=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    # the modes turn against the early kills of every fourth round
    file=$F
    case $(((i + i / 4) % 4)) in
        0) mode=exclusive; worker "'$F' ⎕FTIE 1" >"$DIR/work" ;;
        1) mode=batch; file=$F2; batch_worker >"$DIR/work" ;;
        2) mode=shared; worker "'$F' ⎕FSTIE 1" >"$DIR/work" ;;
        3) mode=transaction; worker "x←3320⌶$((i + 1000)) ⋄ '$F' ⎕FSTIE 1" >"$DIR/work" ;;
    esac
    [ -n "${CFILE_KILL_MODE:-}" ] && [ "$mode" != "$CFILE_KILL_MODE" ] && { i=$((i + 1)); continue; }
    : >"$DIR/wout"
    "$BIN" -script <"$DIR/work" >"$DIR/wout" 2>&1 &
    pid=$!
    if ! pause_before_kill "$pid" "$i" 7; then
        echo "round $i: the worker never tied the file:"
        cat "$DIR/wout"
        fails=$((fails + 1))
    fi
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # a worker that stopped on an error of its own tested nothing
    if grep -qv '^tied$' "$DIR/wout"; then
        echo "round $i: the worker failed:"
        cat "$DIR/wout"
        fails=$((fails + 1))
    fi
    check "$file" >"$DIR/check"
    out=$("$BIN" -script <"$DIR/check" 2>&1)
    [ -n "${CFILE_KILL_VERBOSE:-}" ] && printf "%s\n" "$out"
    if ! printf '%s\n' "$out" | grep -q '^readable 1$' || ! printf '%s\n' "$out" | grep -q '^check 0$'; then
        echo "round $i: after the kill the file is not whole:"
        printf '%s\n' "$out"
        fails=$((fails + 1))
        if [ -n "${CFILE_KILL_KEEP:-}" ]; then
            mkdir -p "$CFILE_KILL_KEEP"
            cp "$file.tcf" "$CFILE_KILL_KEEP/round$i.$$.$mode.tcf"
            cp "$DIR/work" "$CFILE_KILL_KEEP/round$i.$$.$mode.work"
            echo "kept as $CFILE_KILL_KEEP/round$i.$$.$mode.tcf"
        fi
    fi
    i=$((i + 1))
done
echo "$ROUNDS rounds, $fails failed"
[ "$fails" -eq 0 ]
