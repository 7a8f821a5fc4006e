#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests and
# session transcripts, the latter also under the relocation switch).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build && ctest --output-on-failure -j"$(nproc)"
