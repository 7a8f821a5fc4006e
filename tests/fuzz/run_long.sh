#!/bin/sh
# A long fuzzing run, started by hand: every fuzz target in turn for the given
# seconds, then the random session-line generator through the binary, plainly
# and under the relocation switch, then the kill loops for many rounds. New
# inputs, crashes and the loops' logs stay in the output folder; the seed
# corpus in the repository is only read.
#
#   tests/fuzz/run_long.sh BUILD-DIR [SECONDS-PER-RUN] [OUTPUT-DIR]
#
# BUILD-DIR is a clang build configured with -DTAVREL_FUZZ=ON (and sanitizers).
set -eu
build=${1:?usage: run_long.sh BUILD-DIR [SECONDS] [OUTPUT-DIR]}
seconds=${2:-3600}
out=${3:-fuzz-out}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in session execute number params settings utf8 stream wsimage cfile json xml pcre nget fix sessionlog; do
    bin=$build/tests/fuzz/fuzz_$target
    [ -x "$bin" ] || { echo "no $bin" >&2; exit 2; }
    mkdir -p "$out/$target/work"  # new inputs; crash files go beside it
    echo "fuzz_$target for ${seconds}s"
    (cd "$out/$target" && "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=4096 \
        -print_final_stats=1 work "$here/corpus/$target" > log.txt 2>&1) || status=1
    grep -E "^stat::number_of_executed_units|ERROR|runtime error" "$out/$target/log.txt" || true
done
python3 "$here/gen_session.py" "$build/tavrel" --seconds "$seconds" --failures "$out/gen-plain" || status=1
python3 "$here/gen_session.py" "$build/tavrel" --seconds "$seconds" --small --extra=-DS --timeout 120 \
    --failures "$out/gen-DS" || status=1
# The kill loops and damaged-workspace loads, with many more rounds than the
# test suite gives them.
for loop in save_kill:200 cfile_kill:400 xvar_kill:200 interrupt_trap_loop:200 load_hostile:600; do
    name=${loop%:*}
    echo "$name, ${loop#*:} rounds"
    sh "$here/../$name.sh" "$build/tavrel" "${loop#*:}" > "$out/$name.log" 2>&1 || { status=1; tail -3 "$out/$name.log"; }
done
exit $status
