#!/bin/sh
# JSON (7159⌶, 7160⌶), ⎕S and ⎕NGET/⎕NPUT against CPython's json, re and
# file reading in the same run, on the same generated data; prints both
# times and their ratio (below 1 means the interpreter is faster).
# Usage: text_bench.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
PY=/usr/bin/python3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
"$PY" "$HERE/text/make_data.py" "$TMP"
for name in bench_json bench_search bench_files; do
    sed "s|@DIR@|$TMP|g" "$HERE/text/$name.apl" >"$TMP/$name.apl"
    "$BIN" MAXWS=6G -script "$TMP/$name.apl" | tr -s ' ' | sed 's/^ //' >"$TMP/$name.ours"
    "$PY" "$HERE/text/$name.py" "$TMP" >"$TMP/$name.theirs"
done
printf '%-16s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
cat "$TMP"/*.ours | while read -r name ms rest; do
    theirs=$(cat "$TMP"/*.theirs | awk -v n="$name" '$1 == n { print $2 }')
    ratio=$(awk -v a="$ms" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }')
    printf '%-16s %10s %10s %8s\n' "$name" "$ms" "$theirs" "$ratio"
done
