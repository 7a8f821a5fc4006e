#!/bin/sh
# Component files against CPython writing and reading the same records with
# one system call each: 1e5 appends and reads of 10-element integer vectors
# (journaled and checksummed, the default; journaled only; checksummed only;
# plain), and one 100 MB float64
# component. Times in ms, measured inside each program in the same run.
# Usage: bench/cfile_bench.sh [path to tavrel]
T=${1:-build/tavrel}
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
S="$D/script"
for props in "1 1" "1 0" "0 1" "0 0"; do
    set -- $props
    J=$1 C=$2
    cat >"$S" <<APL
f←'$D/bench$J$C' ⋄ f ⎕FCREATE⍠'J' $J⍠'C' $C⊢1
v←⍳10
t←⎕AI[3] ⋄ _←{v ⎕FAPPEND 1}¨⍳100000 ⋄ t←⎕AI[3]-t
⎕←'tavrel J=$J C=$C: 1e5 appends, ms:',t
t←⎕AI[3] ⋄ _←{⎕FREAD 1 ⍵}¨⍳100000 ⋄ t←⎕AI[3]-t
⎕←'tavrel J=$J C=$C: 1e5 reads, ms:',t
big←12500000⍴0.5
t←⎕AI[3] ⋄ c←big ⎕FAPPEND 1 ⋄ t←⎕AI[3]-t
⎕←'tavrel J=$J C=$C: 100 MB append, ms:',t
t←⎕AI[3] ⋄ r←⎕FREAD 1 c ⋄ t←⎕AI[3]-t
⎕←'tavrel J=$J C=$C: 100 MB read, ms:',t
)off
APL
    "$T" MAXWS=1G -script "$S"
done 2>&1
/usr/bin/python3 - "$D" <<'PY'
import os, sys, time
d = sys.argv[1]
rec = bytes(24) + (10).to_bytes(8, 'little') * 2 + bytes(40) + bytes(80)  # a record of the same size
name = os.path.join(d, "py.bin")
fd = os.open(name, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
t = time.perf_counter()
for i in range(100000):
    os.write(fd, rec)
print("python: 1e5 writes, ms: %.0f" % (1000 * (time.perf_counter() - t)))
t = time.perf_counter()
for i in range(100000):
    os.pread(fd, len(rec), i * len(rec))
print("python: 1e5 reads, ms: %.0f" % (1000 * (time.perf_counter() - t)))
big = bytes(8) * 12500000
t = time.perf_counter()
os.write(fd, big)
print("python: 100 MB write, ms: %.0f" % (1000 * (time.perf_counter() - t)))
t = time.perf_counter()
b = os.pread(fd, len(big), 100000 * len(rec))
print("python: 100 MB read, ms: %.0f" % (1000 * (time.perf_counter() - t)))
os.close(fd)
PY
