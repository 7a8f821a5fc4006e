#!/bin/sh
# Counts the instructions one field read, one method call and one ⎕NEW cost,
# under callgrind (a loaded machine makes wall-clock too noisy to compare
# small changes): each loop's run less an empty run, divided by its count.
# Usage: oo_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

printf ')OFF\n' >"$TMP/empty.apl"
for name in field method new; do
    # the benchmark's script without its timing and printing
    grep -v '⎕AI\|^⍝' "$HERE/oo/$name.apl" >"$TMP/$name.apl"
done
sed -i '1,2!d' "$TMP/field.apl" "$TMP/method.apl" "$TMP/new.apl"
printf 'r←reads 100000\n)OFF\n' >>"$TMP/field.apl"
printf 'r←calls 100000\n)OFF\n' >>"$TMP/method.apl"
printf 'r←news 10000\n)OFF\n' >>"$TMP/new.apl"

base=$(count "$TMP/empty.apl")
printf '%-10s %14s\n' bench 'instr/op'
for spec in field:100000 method:100000 new:10000; do
    name=${spec%%:*} n=${spec#*:}
    total=$(count "$TMP/$name.apl")
    awk -v t="$total" -v b="$base" -v n="$n" -v name="$name" 'BEGIN { printf "%-10s %14.0f\n", name, (t - b) / n }'
done
