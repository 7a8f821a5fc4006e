#!/bin/sh
# Times nested and mixed searches (bench/search/nested.apl): one line per
# search with its processor time in milliseconds, best of the repeats.
# Usage: nested_search_bench.sh [path/to/tavrel] [repeats]
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPT="$HERE/search/nested.apl" exec "$HERE/search_types_bench.sh" "$@"
