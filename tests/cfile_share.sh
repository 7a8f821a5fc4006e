#!/bin/sh
# Two interpreters share one component file: each increments component 1 a
# thousand times under ⎕FHOLD, so the count must end at 2000; while they hold
# it shared, an exclusive tie from a third one is refused with FILE TIED; and
# the thousand appends each makes besides leave a sound file; a hold ends
# when the session reads its next line.
# Usage: cfile_share.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
F="$DIR/c"
printf "'%s' ⎕FCREATE 1\n0 ⎕FAPPEND 1\n⎕FUNTIE 1\n" "$F" | "$BIN" -script >/dev/null 2>&1
# a worker stays tied until the script creates "$DIR/go" (bounded, so a
# lost script cannot leave it running), so no check depends on timing
R="$DIR/go"
WAIT="{_←⎕DL 0.05 ⋄ ⍵-1}⍣{(⍺=0)∨⎕NEXISTS '$R'}6000"
cat >"$DIR/inc" <<APL
'$F' ⎕FSTIE 1
_←{_←⎕FHOLD 1 ⋄ x←⎕FREAD 1 1 ⋄ _←(x+1) ⎕FREPLACE 1 1 ⋄ _←⎕FHOLD ⍬ ⋄ (⍵⍴⍵) ⎕FAPPEND 1}¨⍳1000
'done'
_←$WAIT
APL
"$BIN" -script <"$DIR/inc" >"$DIR/o1" 2>&1 &
a=$!
"$BIN" -script <"$DIR/inc" >"$DIR/o2" 2>&1 &
b=$!
# once both have counted they still hold the file tied until released
n=0
until grep -q done "$DIR/o1" 2>/dev/null && grep -q done "$DIR/o2" 2>/dev/null; do
    sleep 0.05
    n=$((n + 1))
    [ "$n" -gt 6000 ] && break
    kill -0 "$a" 2>/dev/null && kill -0 "$b" 2>/dev/null || break
done
tied=$(printf "'%s' ⎕FTIE 1\n" "$F" | "$BIN" -script 2>&1 | head -1)
touch "$R"
wait $a $b
rm -f "$R"
fails=0
count=$(printf "'%s' ⎕FTIE 1\n⎕FREAD 1 1\n" "$F" | "$BIN" -script 2>&1)
# both appended besides: 2000 more components, and the file is sound
after=$(printf "⍴'FORCE' ⎕FCHK '%s'\n'%s' ⎕FTIE 1\n2⊃⎕FSIZE 1\n" "$F" "$F" | "$BIN" -script 2>&1 | tr '\n' ' ')
[ "$after" = "0 2002 " ] || { echo "after the appends: $after"; fails=1; }
[ "$count" = "2000" ] || { echo "count is $count, not 2000"; cat "$DIR/o1" "$DIR/o2"; fails=1; }
case "$tied" in
    "FILE TIED: File already tied") ;;
    *) echo "exclusive tie while shared: $tied"; fails=1 ;;
esac
# a hold taken inside a function ends when the session reads its next line:
# another interpreter gets the hold while the first still runs
cat >"$DIR/hold" <<APL
'$F' ⎕FSTIE 1
f←{⎕FHOLD 1}
_←f 0
'held'
_←$WAIT
APL
"$BIN" -script <"$DIR/hold" >"$DIR/o3" 2>&1 &
a=$!
n=0
until grep -q held "$DIR/o3" 2>/dev/null; do
    sleep 0.05
    n=$((n + 1))
    [ "$n" -gt 6000 ] && break
    kill -0 "$a" 2>/dev/null || break
done
got=$(printf "'%s' ⎕FSTIE 1
⎕FHOLD 1
'got'
" "$F" | timeout 120 "$BIN" -script 2>&1 | tail -1)
if kill -0 "$a" 2>/dev/null; then running=yes; else running=no; fi
touch "$R"
wait $a
[ "$got" = "got" ] && [ "$running" = yes ] || { echo "hold after the prompt: $got (first still running: $running)"; fails=1; }
[ "$fails" -eq 0 ] && echo "2 x 1000 increments gave $count"
[ "$fails" -eq 0 ]
