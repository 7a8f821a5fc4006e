#!/bin/sh
# Times 1e5 calls of the COM test server's Add (an Int32 in, an Int32 out)
# from APL, in a function run as it stands and compiled, against CPython making 1e5 ctypes calls of a C function with one
# int argument, in the same run, and prints the ratio (below 1 means the
# interpreter is faster). The server is registered in a private registry.
# Usage: com_bench.sh [path/to/tavrel] [repeats]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../build/tavrel"}
REPS=${2:-5}
PY=/usr/bin/python3

. "$HERE/best_of.sh"

CONFIG=$(mktemp -d)
trap 'rm -rf "$CONFIG"' EXIT
mkdir -p "$CONFIG/tavrel"
cat >"$CONFIG/tavrel/HKEY_CURRENT_USER.reg" <<'REG'
[Software\Classes\TavrelTest.Automation\CLSID]
""=sz:"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}"
[Software\Classes\CLSID\{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}\InprocServer32]
""=sz:"comfixture.dll"
REG
export XDG_CONFIG_HOME="$CONFIG"

ours=$(best "$BIN" -script "$HERE/com/calls.apl")
compiled=$(best "$BIN" -script "$HERE/com/calls_compiled.apl")
theirs=$(best "$PY" "$HERE/com/calls.py")
ratio() { awk -v a="$1" -v b="$theirs" 'BEGIN { if (b < 1) b = 1; printf "%.2f", a / b }'; }
printf '%-10s %10s %10s %8s\n' bench 'tavrel ms' 'python ms' ratio
printf '%-10s %10s %10s %8s\n' calls "$ours" "$theirs" "$(ratio "$ours")"
printf '%-10s %10s %10s %8s\n' compiled "$compiled" "$theirs" "$(ratio "$compiled")"
