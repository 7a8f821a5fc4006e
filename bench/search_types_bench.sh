#!/bin/sh
# Times searches that take each way of searching (tolerant and exact floats,
# complex, decimals, nested items, major cells, many tiny searches) and prints
# one line per search with its processor time in milliseconds (best of the
# repeats).
# Usage: search_types_bench.sh [path/to/tavrel] [repeats]
# SCRIPT names another search script of the same form.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
i=0
while [ "$i" -lt "$REPS" ]; do
    "$BIN" MAXWS=2G -script "${SCRIPT:-$HERE/search/types.apl}"
    i=$((i + 1))
done | awk '{ t = $NF; $NF = ""; if (!($0 in b) || t < b[$0]) b[$0] = t; if (!($0 in o)) o[$0] = n++ }
END { for (k in o) l[o[k]] = k; for (i = 0; i < n; i++) printf "%-16s %8d\n", l[i], b[l[i]] }'
