#!/bin/sh
# A workspace named on the command line is loaded as the session starts and
# its latent expression runs; a name that finds nothing says so; with no name
# a CONTINUE in the folder is loaded, and without one the session starts
# clear and silent. A script run loads nothing. The time of a file is masked.
# Usage: startup_load.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1

masked() { sed -e 's/ saved .*/ saved TIME/' -e "s|$DIR|DIR|g"; }

printf '%s\n' "x←⍳3" "⎕LX←'''latent'',x'" ")SAVE named" | "$BIN" -script >/dev/null 2>&1
{
    echo "== named"
    printf '%s\n' "⎕WSID" "x+1" | "$BIN" -q named 2>&1 | masked
    echo "== named, no latent expression"
    printf '%s\n' "x" | "$BIN" -q -x named 2>&1 | masked
    echo "== not there"
    printf '%s\n' "⎕WSID" | "$BIN" -q nothere 2>&1 | masked
    echo "== no name, no CONTINUE"
    printf '%s\n' "⎕WSID" | "$BIN" -q 2>&1 | masked
    printf '%s\n' "c←'continued'" ")CONTINUE" | "$BIN" >/dev/null 2>&1
    echo "== no name, a CONTINUE"
    printf '%s\n' "c" | "$BIN" -q 2>&1 | masked
    echo "== script"
    echo "⎕NC 'c'" >s.apl
    "$BIN" -script s.apl 2>&1 | masked
} >out

cat >expected <<'END'
== named
./named.tws saved TIME
latent 1 2 3
./named
2 3 4
== named, no latent expression
./named.tws saved TIME
1 2 3
== not there
ws not found
CLEAR WS
== no name, no CONTINUE
CLEAR WS
== no name, a CONTINUE
./CONTINUE.tws saved TIME
continued
== script
0
END
if ! cmp -s out expected; then
    diff expected out
    exit 1
fi
exit 0
