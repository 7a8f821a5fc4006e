#!/bin/sh
# 2005⌶ sends a heap snapshot to a listening viewer; a viewer that stops
# reading fails the send after the time-out instead of blocking for ever.
# Usage: heap_viewer.sh path/to/tavrel
set -u
BIN=$1
HERE=$(dirname "$0")
DIR=$(mktemp -d)
peer=
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

start_peer() {  # mode; waits until the peer listens
    rm -f "$DIR/port"
    python3 "$HERE/heap_viewer_peer.py" "$1" "$DIR/port" >"$DIR/peer.out" 2>&1 &
    peer=$!
    while [ ! -s "$DIR/port" ]; do
        kill -0 "$peer" 2>/dev/null || fail "the peer did not start: $(cat "$DIR/peer.out")"
        sleep 0.01  # the polling step, not a wait for the other process
    done
    PORT=$(cat "$DIR/port")
}

start_peer read
out=$(printf "x←⍳¨⍳300\n2005⌶'127.0.0.1:%s'\n" "$PORT" | "$BIN" -script 2>&1)
[ "$out" = "1" ] || fail "answer $out"
wait "$peer"
peer=
[ "$(cat "$DIR/peer.out")" = "records ok used>100" ] || fail "peer saw: $(cat "$DIR/peer.out")"

start_peer stall
begin=$(date +%s)
out=$(printf "x←,¨⍳1000000\n2005⌶'127.0.0.1:%s'\n" "$PORT" | "$BIN" MAXWS=512M -script 2>&1)
end=$(date +%s)
[ "$out" = "0" ] || fail "stalled viewer answered $out"
[ $((end - begin)) -lt 60 ] || fail "took $((end - begin)) s"
echo ok
