#!/usr/bin/env bash
# Installs what is missing and builds the gateway in Release.
# The gateway daemon Quelvo25 and the desktop program Corvane are not built
# yet: for now this command only builds the libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCH=OFF
cmake --build build-release -j"${JOBS:-$(nproc)}"
echo "Built. The gateway programs are not part of the build yet."
