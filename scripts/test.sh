#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests and
# session transcripts) twice: in the Release tree build/, where the
# transcripts also run under the relocation switch and those of defined
# functions once more compiled, and in the sanitizer tree build-san/ (clang
# with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails), which also replays the fuzz corpora and fuzzes each target for a
# fixed number of runs from a fixed seed, the same on every run.
# At the end it prints how long each stage took, wall and CPU.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc)
# Tuned: some tests spend much of their time waiting on other processes, so
# one test more than there are cores keeps the cores busy.
test_jobs=$((cores + 1))
# Tuned: executions of each fuzz target's fixed-seed run here; random
# fuzzing for longer is tests/fuzz/run_long.sh's.
fuzz_runs=2000
fuzz_seed=1

tick=$(getconf CLK_TCK)
start=$(date +%s.%N)
stages=()
# CPU time (user+sys, in clock ticks) of the children this shell has waited for.
child_cpu() {
  local f
  read -ra f < <(sed 's/.*) //' /proc/$$/stat)
  echo $(( f[13] + f[14] ))
}
report() {
  local line
  echo
  echo "stage                 wall (min)   CPU (min)"
  for line in "${stages[@]}"; do echo "$line"; done
  [ -z "$running" ] || echo "$(row "$running (failed)" "$t0" "$(date +%s.%N)" $(( $(child_cpu) - c0 )))"
  echo "$(row total "$start" "$(date +%s.%N)" $(( $(child_cpu) - start_cpu )))"
}
start_cpu=$(child_cpu)
trap report EXIT
running="" t0="" c0=""
stage() {
  local t1 c1
  running=$1
  shift
  t0=$(date +%s.%N) c0=$(child_cpu)
  "$@"
  t1=$(date +%s.%N) c1=$(child_cpu)
  stages+=("$(row "$running" "$t0" "$t1" $((c1 - c0)))")
  running=""
}
row() {
  awk -v n="$1" -v t0="$2" -v t1="$3" -v c="$4" -v k="$tick" \
    'BEGIN { printf "%-20s %10.1f %11.1f", n, (t1 - t0) / 60, c / k / 60 }'
}

stage setup scripts/setup.sh
stage "release build" scripts/build.sh
stage "release tests" bash -c "cd build && ctest --output-on-failure -j$test_jobs"
san_build() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAVREL_SANITIZE=ON -DTAVREL_FUZZ=ON -DTAVREL_FUZZ_RUNS=$fuzz_runs -DTAVREL_FUZZ_SEED=$fuzz_seed >/dev/null
  cmake --build build-san
}
stage "sanitizer build" san_build
stage "sanitizer tests" bash -c "cd build-san && ctest --output-on-failure -j$test_jobs"
