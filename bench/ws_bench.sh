#!/bin/sh
# Saving and loading a large workspace against copying its file: )SAVE of a
# workspace of about SIZE MB against cp of the saved file plus fsync, )LOAD
# against cp, and ⎕CY of one small name against the )LOAD. Times are wall
# clock: ⎕SAVE is timed inside the interpreter, loads as whole runs less an
# empty run.
# Usage: bench/ws_bench.sh [path to tavrel] [size in MB]
T=${1:-build/tavrel}
MB=${2:-1000}
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
MAXWS=$((MB * 3))M
N=$((MB * 1000000 / 8 / 2))

now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

build="x←$N⍴1.5
y←$N⍴2.5
small←'small'"
ms=$(printf '%s\n' "$build" "t←⎕AI[3] ⋄ r←⎕SAVE '$D/big' ⋄ ⎕←⎕AI[3]-t" | "$T" MAXWS=$MAXWS -script | tail -1)
save=$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')
t0=$(now); cp "$D/big.tws" "$D/copy.tws" && sync "$D/copy.tws"; t1=$(now)
cpsync=$(span "$t0" "$t1")
t0=$(now); printf '%s\n' "" | "$T" MAXWS=$MAXWS -script >/dev/null; t1=$(now)
empty=$(span "$t0" "$t1")
t0=$(now); printf '%s\n' ")LOAD $D/big" | "$T" MAXWS=$MAXWS -script >/dev/null; t1=$(now)
load=$(awk -v a="$(span "$t0" "$t1")" -v b="$empty" 'BEGIN { printf "%.3f", a - b }')
rm -f "$D/copy.tws"
t0=$(now); cp "$D/big.tws" "$D/copy.tws"; t1=$(now)
cp=$(span "$t0" "$t1")
t0=$(now); printf '%s\n' "'small' ⎕CY '$D/big'" | "$T" MAXWS=$MAXWS -script >/dev/null; t1=$(now)
cy=$(awk -v a="$(span "$t0" "$t1")" -v b="$empty" 'BEGIN { printf "%.3f", a - b }')
size=$(stat -c %s "$D/big.tws")
echo "workspace file: $size bytes"
echo ")SAVE: ${save}s   cp+fsync: ${cpsync}s   ratio $(awk -v a="$save" -v b="$cpsync" 'BEGIN { printf "%.2f", a / b }')"
echo ")LOAD: ${load}s   cp: ${cp}s   ratio $(awk -v a="$load" -v b="$cp" 'BEGIN { printf "%.2f", a / b }')"
echo "⎕CY of one name: ${cy}s   against )LOAD: ratio $(awk -v a="$cy" -v b="$load" 'BEGIN { printf "%.2f", a / b }')"
