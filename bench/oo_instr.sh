#!/bin/sh
# Counts the instructions one field read, one method call and one ⎕NEW cost
# (into a name holding the last instance, into a name holding none, appended
# to a vector, of a class with a base),
# under callgrind (a loaded machine makes wall-clock too noisy to compare
# small changes): each loop's run less its run with a count of 0, divided by
# its count.
# CPython's loops (oo/*.py without their timing) are counted the same way
# when python3 is there.
# Usage: oo_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
. "$HERE/callgrind_count.sh"

# name:count:function of each loop
SPECS="field:100000:reads method:100000:calls new:10000:news newfirst:10000:news newvec:10000:news newbase:10000:news"
for spec in $SPECS; do
    name=${spec%%:*} rest=${spec#*:} n=${rest%%:*} fn=${rest#*:}
    # the benchmark's script without its timing, printing and comments
    grep -v '⎕AI\|^⍝\|^⎕←\|^)OFF' "$HERE/oo/$name.apl" >"$TMP/$name.apl"
    cp "$TMP/$name.apl" "$TMP/${name}_0.apl"
    printf 'r←%s %s\n)OFF\n' "$fn" "$n" >>"$TMP/$name.apl"
    printf 'r←%s 0\n)OFF\n' "$fn" >>"$TMP/${name}_0.apl"
done

PY=/usr/bin/python3
# the Python loops, run with their count and with 0
pyrun() {
    sed -n '/^t = time/q;p' "$HERE/oo/$1.py" >"$TMP/$1_$2.py"
    printf 'r = %s(%s)\n' "$3" "$2" >>"$TMP/$1_$2.py"
    valgrind --tool=callgrind --callgrind-out-file="$TMP/out" "$PY" "$TMP/$1_$2.py" 2>&1 |
        awk '/Collected :/ { gsub(",", "", $NF); print $NF }'
}

printf '%-10s %14s %14s\n' bench 'instr/op' 'python3 instr/op'
for spec in $SPECS; do
    name=${spec%%:*} rest=${spec#*:} n=${rest%%:*} fn=${rest#*:}
    total=$(count "$TMP/$name.apl")
    base=$(count "$TMP/${name}_0.apl")
    py=-
    if [ -x "$PY" ]; then
        py=$(awk -v t="$(pyrun "$name" "$n" "$fn")" -v b="$(pyrun "$name" 0 "$fn")" -v n="$n" \
            'BEGIN { printf "%.0f", (t - b) / n }')
    fi
    awk -v t="$total" -v b="$base" -v n="$n" -v name="$name" -v py="$py" \
        'BEGIN { printf "%-10s %14.0f %14s\n", name, (t - b) / n, py }'
done
