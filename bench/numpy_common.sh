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
BENCH_DIR=$(cd "$(dirname "$0")" && pwd)
export BENCH_DIR
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Prints our times beside numpy's: $1 is the width of the name column. A numpy
# row named "NAME(packed)" is shown under NAME as the packed-bytes variant.
numpy_report() {
    echo "numpy $("$PY" -c 'import numpy; print(numpy.__version__)')"
    printf "%-${1}s %12s %12s %8s\n" operation 'tavrel ms' 'numpy ms' ratio
    awk -F, -v w="$1" '
        FNR == NR { np[$1] = $2; next }
        $1 ~ /^"BM_/ {
            name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name)
            ms = $3 / 1e6
            if ($5 == "us") ms = $3 / 1e3
            if ($5 == "ms") ms = $3
            if ($5 == "s") ms = $3 * 1e3
            printf "%-" w "s %12.3f %12.3f %8.2f\n", name, ms, np[name], ms / np[name]
            if ((name "(packed)") in np)
                printf "%-" w "s %12s %12.3f %8.2f\n", "  numpy on packed bytes", "", np[name "(packed)"], ms / np[name "(packed)"]
        }' "$TMP/numpy.csv" "$TMP/ours.csv"
}
