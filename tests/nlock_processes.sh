#!/bin/sh
# Byte-range locks of native files between two interpreters: the first holds
# a write lock and a read lock; the second meets the write lock, shares the
# read lock, locks beside them, and waits for the write lock until the first
# ends, two seconds after the second said it starts to wait.
# Usage: nlock_processes.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
: >"$DIR/f"

cat >"$DIR/holder.apl" <<EOF
t←'$DIR/f' ⎕NTIE 0
2 ⎕NLOCK t 0 10
1 ⎕NLOCK t 100 10
'' ⎕NPUT '$DIR/ready'
_←{(⎕NEXISTS '$DIR/waiting')∨⍵>6000:0 ⋄ _←⎕DL 0.05 ⋄ ∇ ⍵+1}0
⎕DL 2
)OFF
EOF
cat >"$DIR/other.apl" <<EOF
t←'$DIR/f' ⎕NTIE 0
L←{0 1000::⎕EN ⋄ 0⊣⍺ ⎕NLOCK ⍵}
(2 0 L t 5 10) (1 0 L t 100 10) (1 0 L t 20 10)
'' ⎕NPUT '$DIR/waiting'
s←⎕AI[3] ⋄ r←2 60 L t 0 10 ⋄ r (1.5<(⎕AI[3]-s)÷1000)
)OFF
EOF

"$BIN" -q -script <"$DIR/holder.apl" >/dev/null 2>&1 &
holder=$!
i=0
while [ ! -e "$DIR/ready" ]; do
    i=$((i + 1))
    if [ "$i" -gt 2400 ]; then echo "the first interpreter never took its locks"; exit 1; fi
    sleep 0.05
done
out=$("$BIN" -q -script <"$DIR/other.apl" 2>&1)
wait "$holder"
expected="1006 0 0
0 1"
if [ "$out" != "$expected" ]; then
    echo "expected:"; echo "$expected"; echo "got:"; echo "$out"
    exit 1
fi
echo "locks between processes: ok"
