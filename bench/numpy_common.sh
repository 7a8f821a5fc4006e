# Shared set-up of the numpy comparison scripts (sourced): the benchmark
# binary in BIN, a python with numpy in PY, a scratch folder in TMP.
set -eu
BIN=${1:-"$(dirname "$0")/../build-bench/bench/tavrel_bench"}
PY=python3
if ! "$PY" -c 'import numpy' 2>/dev/null; then
    if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
        PY=/usr/bin/python3
    else
        apt-get install -y python3-numpy >/dev/null
        PY=/usr/bin/python3
    fi
fi
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
