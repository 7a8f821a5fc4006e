# Sourced by the benchmark scripts: best COMMAND... runs the command $REPS
# times and prints the smallest of the numbers it printed last (milliseconds).
best() {
    b=
    i=0
    while [ "$i" -lt "$REPS" ]; do
        t=$("$@" | tail -n 1 | awk '{print $NF}')
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
        i=$((i + 1))
    done
    echo "$b"
}
