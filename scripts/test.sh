#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests and
# session transcripts, the latter also under the relocation switch) twice:
# in the Release tree build/ and in the sanitizer tree build-san/ (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
CC=clang-14 CXX=clang++-14 cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAVREL_SANITIZE=ON -DTAVREL_FUZZ=ON >/dev/null
cmake --build build-san
(cd build-san && ctest --output-on-failure -j"$(nproc)")
