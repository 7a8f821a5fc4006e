#!/bin/sh
# Times 1000 searches of 100 probes in one table of 1e6 integers, through the
# bound function X∘⍳ (its table kept between calls) and through plain ⍳ (the
# table built every time), and prints the two times and their ratio.
# Usage: bound_search_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
. "$HERE/best_of.sh"
bound=$(best "$BIN" MAXWS=1G -script "$HERE/search/bound.apl")
plain=$(best "$BIN" MAXWS=1G -script "$HERE/search/plain.apl")
printf '%-8s %10s\n' bound "$bound" plain "$plain"
awk -v a="$bound" -v b="$plain" 'BEGIN { if (a < 1) a = 1; printf "plain/bound %.1f\n", b / a }'
