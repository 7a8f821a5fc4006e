#!/bin/sh
# A )SAVE killed while it writes leaves its temporary file; the next save of
# that workspace removes it, and leaves alone a temporary whose writer still
# runs and the temporaries of other workspaces.
# Usage: save_stale.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$DIR"' EXIT
WS="$DIR/w.tws"
printf 'x←⍳10\n)SAVE %s\n' "$WS" | "$BIN" -script >/dev/null 2>&1 || exit 1
printf '⎕WSID←%s\ny←40000000⍴2.5\n)SAVE\n' "'$WS'" >"$DIR/big"

temporary() { ls -A "$DIR" | grep '^\.tavrel-save-' | head -1; }

# kill a save once its temporary holds data (a few tries, should one finish first)
stale=
for try in 1 2 3; do
    "$BIN" MAXWS=1G -script <"$DIR/big" >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        t=$(temporary)
        if [ -n "$t" ] && [ "$(stat -c %s "$DIR/$t" 2>/dev/null || echo 0)" -gt 0 ]; then
            kill -9 "$pid"
            break
        fi
        sleep 0.01  # the polling step, not a wait for the other process
    done
    wait "$pid" 2>/dev/null
    stale=$(temporary)
    [ -n "$stale" ] && break
done
[ -n "$stale" ] || { echo "no save could be killed while writing"; exit 1; }

# a live writer of the same workspace, and a dead one of another workspace
prefix=$(echo "$stale" | cut -d- -f1-3)
sleep 600 &
holder=$!
live="$prefix-$holder-live00"
other=".tavrel-save-0000000000000000-$pid-other0"
: >"$DIR/$live"
: >"$DIR/$other"

printf '⎕WSID←%s\nx←42\n)SAVE\n' "'$WS'" | "$BIN" -script >/dev/null 2>&1
fails=0
[ -e "$DIR/$stale" ] && { echo "the killed save's temporary is still there"; fails=1; }
[ -e "$DIR/$live" ] || { echo "a live writer's temporary was removed"; fails=1; }
[ -e "$DIR/$other" ] || { echo "another workspace's temporary was removed"; fails=1; }
left=$(ls -A "$DIR" | grep '^\.tavrel-save-' | grep -v -e "$live" -e "$other")
[ -z "$left" ] || { echo "temporaries left after the save: $left"; fails=1; }
out=$(printf ')LOAD %s\nx\n' "$WS" | "$BIN" -script 2>&1 | tail -1)
[ "$out" = "42" ] || { echo "the new save did not load: $out"; fails=1; }
exit $fails
