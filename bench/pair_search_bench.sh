#!/bin/sh
# Times tolerant and exact float and complex searches of 1e5 and 1e6 items
# (the type-pair kernels) and prints one line per search with its processor
# time in milliseconds (best of the repeats).
# Usage: pair_search_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
i=0
while [ "$i" -lt "$REPS" ]; do
    "$BIN" MAXWS=2G -script "$HERE/search/pair.apl"
    i=$((i + 1))
done | awk '{ t = $NF; $NF = ""; if (!($0 in b) || t < b[$0]) b[$0] = t; if (!($0 in o)) o[$0] = n++ }
END { for (k in o) l[o[k]] = k; for (i = 0; i < n; i++) printf "%-16s %8d\n", l[i], b[l[i]] }'
