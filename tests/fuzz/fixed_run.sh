#!/bin/sh
# One fuzz target's run in the test suite: a fixed seed and a fixed number of
# runs, starting from the seed corpus alone, so that two runs on one commit
# make the same inputs and give the same verdict. The inputs it finds go to
# a folder of its own, removed at the end; a crash input is kept in the
# artifact folder, which the failure's log names. The addresses are not
# randomised: tables keyed by address would take other branches on each run
# and lead the fuzzer elsewhere. Nor are the bytes the target compares fed
# back into the mutations: they hold the run's folder names, which differ on
# every run. (A target whose inputs are stopped after a time, the session's,
# still meets a little of the clock.)
#
#   fixed_run.sh TARGET SEED RUNS ARTIFACT-DIR SEED-CORPUS
set -u
target=$1 seed=$2 runs=$3 artifacts=$4 corpus=$5
mkdir -p "$artifacts"
found=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-fuzz-run.XXXXXX") || exit 2
trap 'rm -rf "$found"' EXIT
trap 'exit 130' INT TERM
fixed=
if setarch -R true 2>/dev/null; then fixed="setarch -R"; fi
$fixed "$target" -seed="$seed" -runs="$runs" -timeout=30 -rss_limit_mb=4096 -max_len=4096 -use_cmp=0 -use_memmem=0 \
    -artifact_prefix="$artifacts/" "$found" "$corpus"
