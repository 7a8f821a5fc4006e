#!/bin/sh
# Times 1000 searches of 100 probes in one table of 1e5 floats and in one of
# 1e5 nested items, through the bound function X∘⍳ (its table kept between
# calls) and through plain ⍳ (the table built every time), and prints the
# times and their ratios.
# Usage: bound_search_types_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
. "$HERE/best_of.sh"
for t in float nested; do
    bound=$(best "$BIN" MAXWS=1G -script "$HERE/search/bound_$t.apl")
    plain=$(best "$BIN" MAXWS=1G -script "$HERE/search/plain_$t.apl")
    printf '%-8s bound %8s  plain %8s  ' "$t" "$bound" "$plain"
    awk -v a="$bound" -v b="$plain" 'BEGIN { if (a < 1) a = 1; printf "plain/bound %.1f\n", b / a }'
done
