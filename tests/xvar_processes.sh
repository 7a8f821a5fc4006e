#!/bin/sh
# An external variable seen from two interpreters: what one assigns, the next
# one to associate the name with the file reads; while one holds the file,
# another cannot associate with it (FILE TIED).
# Usage: xvar_processes.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
F="$DIR/shared"
# An interpreter that holds the file waits for the other to be done (a file
# says so), not for a time: "until DONE-FILE" is the line that waits.
until_line() { printf "_←{(⎕NEXISTS '%s')∨⍵>6000:0 ⋄ _←⎕DL 0.05 ⋄ ∇ ⍵+1}0" "$1"; }
fail() {
    echo "$1"
    exit 1
}
out=$(printf "'%s' ⎕XT 'v'\nv←'from the first' (2 2⍴⍳4)\n" "$F" | "$BIN" -script 2>&1)
[ -z "$out" ] || fail "first writer: $out"
out=$(printf "'%s' ⎕XT 'w'\nw≡'from the first' (2 2⍴⍳4)\nw←⍳5\n" "$F" | "$BIN" -script 2>&1)
[ "$out" = "1" ] || fail "second reader: $out"
# a holder keeps the file while another tries it
printf "'%s' ⎕XT 'v'\n'held'\n%s\n" "$F" "$(until_line "$DIR/go1")" | "$BIN" -script >"$DIR/held" 2>&1 &
pid=$!
n=0
until grep -q held "$DIR/held" 2>/dev/null; do
    sleep 0.02
    n=$((n + 1))
    [ "$n" -gt 6000 ] && break
done
out=$(printf "'%s' ⎕XT 'v'\n" "$F" | "$BIN" -script 2>&1 | head -1)
: >"$DIR/go1"
wait "$pid"
[ "$out" = "FILE TIED: File already tied" ] || fail "while held: $out"
out=$(printf "'%s' ⎕XT 'v'\nv\n" "$F" | "$BIN" -script 2>&1)
[ "$out" = "1 2 3 4 5" ] || fail "after the holder: $out"
# a file marked shared (type 6) is used by both at once: each reads what the
# other assigned last
printf '\006' | dd of="$F.TXV" bs=1 seek=1 conv=notrunc 2>/dev/null
printf "'%s' ⎕XT 'v'\nv←'from A'\n'held'\n%s\nv\n" "$F" "$(until_line "$DIR/go2")" | "$BIN" -script >"$DIR/held2" 2>&1 &
pid=$!
n=0
until grep -q held "$DIR/held2" 2>/dev/null; do
    sleep 0.02
    n=$((n + 1))
    [ "$n" -gt 6000 ] && break
done
out=$(printf "'%s' ⎕XT 'w'\nw\nw←'from B'\n" "$F" | "$BIN" -script 2>&1)
: >"$DIR/go2"
wait "$pid"
[ "$out" = "from A" ] || fail "shared, the second: $out"
out=$(sed -n 2p "$DIR/held2")
[ "$out" = "from B" ] || fail "shared, the first after the second assigned: $out"
echo "external variables between processes: ok"
