#!/usr/bin/env bash
# Installs what is missing and builds the programs in Release into
# build-release/ (quelvo25, modemsim). Used by run.sh and demo.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh run
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"${JOBS:-$(nproc)}" --target quelvo25 modemsim
