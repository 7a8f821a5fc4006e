#!/bin/sh
# Counts, under callgrind, the instructions one call from an OLEClient into
# an exported one-line function of the same workspace (started with -E)
# takes: 1e4 calls less one, after 1e4 calls that let the heap grow to its
# size, divided by the count. Finer than the millisecond clock of
# com_server_bench.sh.
# Usage: com_server_instr.sh [path/to/tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath "${1:-"$HERE/../build/tavrel"}")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
script() {   # $1 file, $2 calls measured
    cat >"$TMP/$1.apl" <<APL
{}3 ⎕MKDIR 'ws'
)WSID ws/bench
'OS'⎕WC'OLEServer'
OS.⎕FX 'r←Twice x' 'r←2×x'
{}2 ⎕NQ 'OS' 'OLERegister'
'C'⎕WC'OLEClient' ('ClassName' 'tavrel.OS')
{}C.Twice¨⍳10000
{}C.Twice¨⍳$2
)off
APL
}
count() {   # $1 file: a fresh folder each run, so that registration starts alike
    rm -rf "$TMP/run" && mkdir "$TMP/run"
    (cd "$TMP/run" && XDG_CONFIG_HOME="$TMP/run/cfg" valgrind --tool=callgrind --callgrind-out-file="$TMP/out" \
        "$BIN" -E StatusFlags=0 -script "$1" 2>&1) | awk '/Collected :/ { gsub(",", "", $NF); print $NF }'
}
script one 1
script many 10000
base=$(count "$TMP/one.apl")
total=$(count "$TMP/many.apl")
awk -v t="$total" -v b="$base" 'BEGIN { printf "OLEClient call of an exported one-line function: %.0f instr/call\n", (t - b) / 9999 }'
