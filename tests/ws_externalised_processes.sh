#!/bin/sh
# Externalised values saved by one interpreter and loaded by others: the
# segments come back from the file's sections wherever the new process puts
# them, equal to what was saved, and a loaded workspace saves them again.
# Usage: ws_externalised_processes.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1

run() { "$BIN" -script 2>&1 | sed -e 's/ saved .*/ saved TIME/'; }

printf '%s\n' "a←8674⌶⍳100000" "b←8674⌶'abc' (2 3⍴⍳6) (⊂1.5 2.5) ⎕NULL" "c←8674⌶1 2.5J1" ")SAVE one" | run >out
printf '%s\n' ")LOAD one" "(a≡⍳100000) (b≡'abc' (2 3⍴⍳6) (⊂1.5 2.5) ⎕NULL) (c≡1 2.5J1)" "⎕EX 'c'" ")SAVE two" | run >>out
printf '%s\n' ")LOAD two" "(a≡⍳100000) (b≡'abc' (2 3⍴⍳6) (⊂1.5 2.5) ⎕NULL)" "⎕NC 'c'" | run >>out

cat >expected <<'EOF2'
one.tws saved TIME
./one.tws saved TIME
1 1 1
two.tws saved TIME
./two.tws saved TIME
1 1
0
EOF2
if ! cmp -s out expected; then
    diff expected out
    exit 1
fi
exit 0
