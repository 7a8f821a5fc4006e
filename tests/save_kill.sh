#!/bin/sh
# Kills an interpreter with SIGKILL at random moments of a )SAVE over an
# existing workspace: the file must always be the previous image, byte for
# byte, or a complete new one.
# Usage: save_kill.sh path/to/tavrel [rounds]
set -u
BIN=$1
ROUNDS=${2:-20}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
WS="$DIR/w.tws"

printf 'x←⍳1000\n)SAVE %s\n' "$WS" | "$BIN" -script >/dev/null 2>&1
cp "$WS" "$DIR/before" || exit 1

# the new workspace is larger, so its save takes a while
printf '⎕WSID←%s\ny←12000000⍴2.5\n)SAVE\n' "'$WS'" >"$DIR/script"

complete() {
    # a whole image: the header's heap length accounts for every byte
    size=$(stat -c %s "$1")
    heap=$(od -A n -t u8 -j 16 -N 8 "$1" | tr -d ' ')
    magic=$(od -A n -t x1 -N 2 "$1" | tr -d ' ')
    [ "$magic" = "aa03" ] && [ "$size" -eq $((40 + 1032 + heap)) ]
}

fails=0
newer=0
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    "$BIN" MAXWS=512M -script <"$DIR/script" >/dev/null 2>&1 &
    pid=$!
    # a random moment within the first 1.2 seconds
    sleep "$(awk -v s="$i" 'BEGIN { srand(s); printf "%.3f", rand() * 1.2 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if ! cmp -s "$WS" "$DIR/before"; then
        if complete "$WS"; then
            newer=$((newer + 1))
            cp "$DIR/before" "$WS"  # back to the old image for the next round
        else
            echo "round $i: the workspace file is neither the old image nor a complete new one"
            fails=$((fails + 1))
            cp "$DIR/before" "$WS"
        fi
    fi
    i=$((i + 1))
done
echo "$newer of $ROUNDS rounds ended with the new image"
[ "$fails" -eq 0 ] && exit 0
exit 1
