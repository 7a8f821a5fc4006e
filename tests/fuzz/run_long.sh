#!/bin/sh
# A long fuzzing run, started by hand: every fuzz target in turn for the given
# seconds, then the random session-line generator through the binary, plainly
# and under the relocation switch, then the kill loops for many rounds. The
# targets run in libFuzzer's fork mode and go on past a crash: every crash,
# timeout and out-of-memory input of the run is kept. New inputs, those
# inputs and the logs stay in the output folder; the seed corpus in the
# repository is only read.
#
#   tests/fuzz/run_long.sh BUILD-DIR [SECONDS-PER-RUN] [OUTPUT-DIR]
#
# BUILD-DIR is a clang build configured with -DTAVREL_FUZZ=ON (and sanitizers).
# FUZZ_JOBS (default 2) is the number of processes each target forks.
set -eu
build=${1:?usage: run_long.sh BUILD-DIR [SECONDS] [OUTPUT-DIR]}
seconds=${2:-3600}
out=${3:-fuzz-out}
jobs=${FUZZ_JOBS:-2}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# whatever the targets and loops write, a crashed process's files too, goes
# into a folder of this run, removed at its end
scratch=$(mktemp -d "$out/tmp.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
status=0
for target in session execute number params settings utf8 stream wsimage cfile json xml pcre nget fix sessionlog; do
    bin=$build/tests/fuzz/fuzz_$target
    [ -x "$bin" ] || { echo "no $bin" >&2; exit 2; }
    mkdir -p "$out/$target/work" "$out/$target/crashes"
    echo "fuzz_$target for ${seconds}s, $jobs jobs; crash inputs in $out/$target/crashes"
    (cd "$out/$target" && "$bin" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -artifact_prefix="$out/$target/crashes/" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -max_len=4096 -print_final_stats=1 work "$here/corpus/$target" > log.txt 2>&1) || status=1
    # the last progress line (fork mode counts crashes there), then each kind of report once
    grep -E "^#[0-9]+: " "$out/$target/log.txt" | tail -1 || true
    grep -E "^stat::number_of_executed_units|ERROR|runtime error" "$out/$target/log.txt" | sort | uniq -c || true
    found=$(find "$out/$target/crashes" -type f | wc -l)
    if [ "$found" -gt 0 ]; then
        echo "fuzz_$target: $found inputs in $out/$target/crashes"
        status=1
    fi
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
