#!/bin/sh
# Times bracket selections from an ordinary nested variable (the evaluation
# path external values share; it must not slow down) and the first selection
# from a large nested external value (read one level at a time), printing
# milliseconds. Give a second binary to compare two builds.
# Usage: xvar_items_bench.sh [path/to/tavrel] [other/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
OTHER=${2:-}
REPS=${3:-5}

# best of REPS runs, in milliseconds; the scripts print the time last
. "$HERE/best_of.sh"

printf '%-12s %10s %10s\n' bench 'ms' 'other ms'
for name in bracket first_item; do
    ours=$(best "$BIN" MAXWS=1G -script "$HERE/xvar_items/$name.apl")
    theirs=-
    if [ -n "$OTHER" ]; then theirs=$(best "$OTHER" MAXWS=1G -script "$HERE/xvar_items/$name.apl"); fi
    printf '%-12s %10s %10s\n' "$name" "$ours" "$theirs"
done
