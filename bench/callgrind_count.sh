# Sourced by the instruction-count benchmarks: count FILE runs the
# interpreter $BIN on the script under callgrind and prints the instructions
# it took; scripts and the profile go to $TMP, a folder removed on exit.
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
count() {
    valgrind --tool=callgrind --callgrind-out-file="$TMP/out" "$BIN" -script "$1" 2>&1 |
        awk '/Collected :/ { gsub(",", "", $NF); print $NF }'
}
