#!/bin/sh
# Times tolerant and exact float and complex searches of 1e5 and 1e6 items
# (the type-pair kernels) and prints one line per search with its processor
# time in milliseconds (best of the repeats).
# Usage: pair_search_bench.sh [path/to/tavrel] [repeats]
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPT="$HERE/search/pair.apl" exec "$HERE/search_types_bench.sh" "$@"
