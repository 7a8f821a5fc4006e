#!/bin/sh
# Times a failing ⎕TRAP action handed on through 5000 and 10000 levels of
# recursion; a search that costs the same at every level doubles the time
# when the depth doubles.
# Usage: trap_deep_bench.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
"$BIN" MAXWS=1G -script "$HERE/trap/deep_actions.apl" | grep '^ *depth'
