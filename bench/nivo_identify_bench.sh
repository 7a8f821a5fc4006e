#!/bin/sh
# 1e4 Identify requests over loopback: the interpreter against a CPython
# server answering the same requests, best of REPS runs each, and the ratio.
# Usage: nivo_identify_bench.sh path/to/tavrel [count]
set -u
BIN=$1
COUNT=${2:-10000}
REPS=${REPS:-3}
HERE=$(dirname "$0")
PY="python3 $HERE/nivo_identify_bench.py"
port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

run_tavrel() {
    p=$(port)
    "$BIN" "NIVO_INIT=SERVE:$p" </dev/null >/dev/null 2>&1 &
    pid=$!
    $PY client "$p" "$COUNT"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
run_python() {
    p=$(port)
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    $PY server "$p" >"$fifo" &
    pid=$!
    read -r line <"$fifo"   # the server's readiness line
    rm -f "$fifo"
    $PY client "$p" "$COUNT"
    wait "$pid" 2>/dev/null
}
. "$HERE/best_of.sh"
t=$(best run_tavrel)
c=$(best run_python)
echo "tavrel ${t} ms, CPython ${c} ms, ratio $(awk "BEGIN{printf \"%.2f\", $t/$c}")"
