#!/bin/sh
# Counts, under callgrind, the instructions ⍎ takes on lines of n operators
# in a row (each chain of ¨, one of ∘ compositions), of n dyadic functions
# (plus) and of n numbers (strand) for n and 2n, less a run
# that executes nothing. Linear parsing doubles the count with the length;
# a walk from the chain's head at every operator quadruples it.
# Usage: execute_chain_instr.sh [path/to/tavrel] [n]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
N=${2:-16000}
. "$HERE/callgrind_count.sh"

script() {   # $1 file, $2 line text as an APL expression
    printf 'r←{0::⎕EN ⋄ ⍎⍵}%s\n)OFF\n' "$2" >"$TMP/$1.apl"
}
script base "''"
base=$(count "$TMP/base.apl")
printf '%-9s %8s %14s %14s %7s\n' line n 'instr(n)' 'instr(2n)' ratio
for kind in each jot plus strand; do
    for n in "$N" $((2 * N)); do
        case $kind in
            each) script "$kind$n" "∊$n⍴⊂'¨'" ;;
            jot) script "$kind$n" "'-',∊$n⍴⊂'∘-'" ;;
            plus) script "$kind$n" "'0',∊$n⍴⊂'+0'" ;;
            strand) script "$kind$n" "∊$n⍴⊂'1.5 '" ;;
        esac
    done
    a=$(count "$TMP/$kind$N.apl")
    b=$(count "$TMP/$kind$((2 * N)).apl")
    awk -v a="$a" -v b="$b" -v z="$base" -v k="$kind" -v n="$N" \
        'BEGIN { printf "%-9s %8d %14d %14d %7.2f\n", k, n, a - z, b - z, (b - z) / (a - z) }'
done
