#!/bin/sh
# Counts, under callgrind, the instructions one event queued with ⎕NQ and
# run by ⎕DQ through a one-line dfn callback takes, with the Event Viewer
# closed and with it docked and recording (keeping 500 rows): 1e4 events
# less one, after 1e4 that let the heap and the rows grow to their size,
# divided by the count. The viewer is a tool of the terminal session, so the
# program runs on a pseudo-terminal (script) and is fed its lines once the
# terminal is ready; the session idles between lines, so only the lines
# typed count besides the events.
# Usage: bench/event_viewer_instr.sh [path to tavrel]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath "${1:-"$HERE/../build/tavrel"}")
TMP=$(mktemp -d /tmp/tavrel_spy_instrXXXXXX)
trap 'rm -rf "$TMP"' EXIT
cat > "$TMP/run.aplf" <<'APL'
R←Run k;i
:For i :In ⍳k
    ⎕NQ'F.B' 'Select' i
:EndFor
⎕NQ'F' 'Close'
R←⎕DQ'F'
APL
# $1 1 to dock the viewer, $2 events measured
bench() {
    cat > "$TMP/bench.aplf" <<APL
Bench;o;r;x
n←0 ⋄ cb←{n+←1 ⋄ 1}
'F'⎕WC'Form' ('Event' 'Close' 1) ('Visible' 0)
'F.B'⎕WC'Button' ('Event' 'Select' 'cb')
o←1
:If $1
    o←2 ⎕NQ'⎕SE' 'DockSessionItem' 'Spy'
:EndIf
r←Run 10000
r←Run $2
:If $1
    x←2 ⎕NQ'⎕SE' 'CloseSessionItem' 'Spy'
:EndIf
(⊂(⍕o) (⍕n)) ⎕NPUT 'times'
APL
}
# waits (up to $2 tenths of a second) for the file $1 to hold text
wait_file() {
    i=0
    while [ ! -s "$1" ] && [ $i -lt "$2" ]; do sleep 0.1; i=$((i + 1)); done
}
# the typescript shows the cursor once the session reads keys
wait_ready() {
    i=0
    while ! grep -q "$(printf '\033')\[?25h" "$TMP/typescript" 2>/dev/null && [ $i -lt 1200 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}
count() {
    rm -f "$TMP/times" "$TMP/typescript" "$TMP/out"
    {
        wait_ready
        for f in run bench; do
            printf '%s\r' "r←⎕FX⊃⎕NGET'$f.aplf' 1"
            sleep 0.3
        done
        printf '%s\r' "Bench"
        wait_file "$TMP/times" 6000
        printf '%s\r' ")off"
        wait_file "$TMP/out" 600
    } | (cd "$TMP" && TERM=xterm timeout 900 script -qfec "stty rows 24 cols 120; valgrind --tool=callgrind \
        --callgrind-out-file=$TMP/out --log-file=$TMP/log $BIN" "$TMP/typescript" > /dev/null 2>&1) || true
    if [ ! -s "$TMP/times" ]; then
        echo "no times written" >&2
        exit 1
    fi
    # the file's lines end with CR LF
    opened=$(head -n 1 "$TMP/times" | tr -d '\r')
    [ "$opened" = 1 ] || { echo "the viewer did not open" >&2; exit 1; }
    awk '/Collected :/ { gsub(",", "", $NF); print $NF }' "$TMP/log"
}
per_event() {   # $1 1 to dock the viewer
    bench "$1" 1
    base=$(count)
    bench "$1" 10000
    total=$(count)
    awk -v t="$total" -v b="$base" 'BEGIN { printf "%.0f\n", (t - b) / 9999 }'
}
closed=$(per_event 0)
recording=$(per_event 1)
echo "tavrel: one event through ⎕NQ and ⎕DQ, viewer closed: $closed instr/event"
echo "tavrel: one event through ⎕NQ and ⎕DQ, viewer recording (500 rows): $recording instr/event"
echo "tavrel: recording adds $((recording - closed)) instr/event"
