#!/bin/sh
# Times tolerant searches of nested items holding floats
# (bench/search/tolerant_nested.apl): one line per search with its processor
# time in milliseconds, best of the repeats.
# Usage: tolerant_nested_search_bench.sh [path/to/tavrel] [repeats]
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPT="$HERE/search/tolerant_nested.apl" exec "$HERE/search_types_bench.sh" "$@"
