#!/bin/sh
# The end of the input ends the session as )OFF does: the modules' ending
# work runs, so the performance monitor's report is written, whether the
# input was a script or piped lines, and the exit code is 0.
# Usage: session_end.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1
fail=0
for mode in -script -q; do
    rm -f m.csv
    printf '%s\n' "r←2 ⎕NQ'.' 'Aplmon' 'm.csv'" "x←+/⍳1000" | "$BIN" "$mode" >/dev/null 2>&1
    rc=$?
    [ "$rc" = 0 ] || { echo "FAIL $mode: exit code $rc"; fail=1; }
    head -1 m.csv 2>/dev/null | grep -q '^token,lfn,rfn' || { echo "FAIL $mode: no report at the end of input"; fail=1; }
    grep -q '^slash,plus,' m.csv 2>/dev/null || { echo "FAIL $mode: the report lacks the line's reduction"; fail=1; }
done
[ "$fail" = 0 ] && echo "session_end: ok"
exit $fail
