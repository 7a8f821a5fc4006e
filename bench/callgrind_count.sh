# Sourced by the instruction-count benchmarks: count FILE runs the
# interpreter $BIN on the script under callgrind and prints the instructions
# it took; the profile goes to $TMP.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$TMP/out" "$BIN" -script "$1" 2>&1 |
        awk '/Collected :/ { gsub(",", "", $NF); print $NF }'
}
