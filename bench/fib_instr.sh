#!/bin/sh
# Counts, under callgrind, the instructions naive Fibonacci 25 as a dfn takes
# (fib.apl's algorithm, 242785 calls) interpreted (400⌶0) and compiled
# (400⌶7): the whole run, and per call once the same script on fib 1 (start
# and end of the session) is taken off. Finer than the millisecond clock of
# compile_bench.sh.
# Usage: fib_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

script() {   # $1 file, $2 compile mode, $3 argument
    printf '⎕ML←⎕ML⊣400⌶%s\nfib←{⍵<2:⍵ ⋄ (∇ ⍵-1)+∇ ⍵-2}\nr←fib %s\n)OFF\n' "$2" "$3" >"$TMP/$1.apl"
}
printf '%-10s %14s %12s\n' mode instructions 'instr/call'
for mode in 0 7; do
    script "small$mode" "$mode" 1
    script "fib$mode" "$mode" 25
    base=$(count "$TMP/small$mode.apl")
    total=$(count "$TMP/fib$mode.apl")
    awk -v t="$total" -v b="$base" -v m="$mode" 'BEGIN { printf "400⌶%-5s %14d %12.1f\n", m, t, (t - b) / 242785 }'
done
