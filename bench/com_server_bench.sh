#!/bin/sh
# Calls into an exported function: an OLEClient of a workspace started with
# -E calls a one-line function of its own OLEServer 1e4 times; compared in
# the same run with CPython calling a one-line Python function 1e4 times
# through a ctypes callback pointer. Best of five each, milliseconds.
# Usage: bench/com_server_bench.sh [path to tavrel]
T=$(realpath "${1:-build/tavrel}")
D=$(mktemp -d)
cd "$D" || exit 1
cat > s.apl <<'APL'
{}3 ⎕MKDIR 'ws'
)WSID ws/bench
'OS'⎕WC'OLEServer'
OS.⎕FX 'r←Twice x' 'r←2×x'
{}2 ⎕NQ 'OS' 'OLERegister'
'C'⎕WC'OLEClient' ('ClassName' 'tavrel.OS')
{}C.Twice 1
⎕FX 'ms←Time n;t' 't←⎕AI[3]' '{}C.Twice¨⍳n' 'ms←⎕AI[3]-t'
best←⌊/Time¨5⍴10000
⎕←'tavrel: 1e4 OLEClient calls of an exported function, ms: ',⍕best
)off
APL
XDG_CONFIG_HOME="$D/cfg" taskset -c 1 "$T" -E StatusFlags=0 -script s.apl 2>&1 | grep 'tavrel:'
cd / && rm -rf "$D"
taskset -c 1 /usr/bin/python3 - <<'PY'
import ctypes, time
CB = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int)
keep = CB(lambda x: 2 * x)
fp = ctypes.cast(keep, CB)
best = None
for _ in range(5):
    t = time.perf_counter()
    for i in range(10000):
        fp(i)
    ms = 1000 * (time.perf_counter() - t)
    best = ms if best is None or ms < best else best
print("python: 1e4 ctypes callback calls of a one-line function, ms: %.1f" % best)
PY
