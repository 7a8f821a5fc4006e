#!/bin/sh
# Counts the instructions one field read, one method call and one ⎕NEW cost,
# under callgrind (a loaded machine makes wall-clock too noisy to compare
# small changes): each loop's run less an empty run, divided by its count.
# CPython's loops (oo/*.py without their timing) are counted the same way
# when python3 is there.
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

PY=/usr/bin/python3
# the Python loops, run with their count and with 0
pyrun() {
    sed -n '/^t = time/q;p' "$HERE/oo/$1.py" >"$TMP/$1_$2.py"
    printf 'r = %s(%s)\n' "$3" "$2" >>"$TMP/$1_$2.py"
    valgrind --tool=callgrind --callgrind-out-file="$TMP/out" "$PY" "$TMP/$1_$2.py" 2>&1 |
        awk '/Collected :/ { gsub(",", "", $NF); print $NF }'
}

base=$(count "$TMP/empty.apl")
printf '%-10s %14s %14s\n' bench 'instr/op' 'python3 instr/op'
for spec in field:100000:reads method:100000:calls new:10000:news; do
    name=${spec%%:*} rest=${spec#*:} n=${rest%%:*} fn=${rest#*:}
    total=$(count "$TMP/$name.apl")
    py=-
    if [ -x "$PY" ]; then
        py=$(awk -v t="$(pyrun "$name" "$n" "$fn")" -v b="$(pyrun "$name" 0 "$fn")" -v n="$n" \
            'BEGIN { printf "%.0f", (t - b) / n }')
    fi
    awk -v t="$total" -v b="$base" -v n="$n" -v name="$name" -v py="$py" \
        'BEGIN { printf "%-10s %14.0f %14s\n", name, (t - b) / n, py }'
done
