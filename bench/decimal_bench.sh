#!/bin/sh
# Times the decimal numerics that have no numpy counterpart: ⌹ of a 100 × 100
# matrix and 1○ on 100000 numbers, both under ⎕FR 1287 (best of a few runs).
# Usage: decimal_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-3}
. "$HERE/best_of.sh"

printf '%-12s %10s\n' bench 'tavrel ms'
for name in matdiv100 sine1e5; do
    printf '%-12s %10s\n' "$name" "$(best "$BIN" MAXWS=1G -script "$HERE/decimal/$name.apl")"
done
