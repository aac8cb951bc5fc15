#!/usr/bin/env bash
# Installs what is missing and builds the programs in Release into
# build-release/: the daemon quelvo25, the desktop program corvane with its
# helpers quelvo_xls_reader and corvane_services, and the modem simulator
# modemsim; everything "cmake --install build-release" copies. Used by run.sh
# and demo.sh.
#
# BUILD_DIR names another build tree; one that is already configured keeps
# its options (a test tree builds the same programs without being changed).
# JOBS=n limits the parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-$root/build-release}
bash scripts/install-deps.sh run
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target quelvo_programs
