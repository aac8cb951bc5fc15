#!/usr/bin/env bash
# Builds the engine, task and service suites with ThreadSanitizer (into
# build-tsan/, CMake option QUELVO_TSAN) and runs them against SQLite and a
# throwaway PostgreSQL cluster. A data race or a lock-order inversion fails
# the test that met it. Qt and the system libraries are not instrumented;
# scripts/tsan.supp names what they do behind ThreadSanitizer's back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh

suites=(engine_tests tasks_tests service_tests)
# Instrumented code runs several times slower: one test may take longer.
cmake -S . -B build-tsan -G Ninja -DQUELVO_TSAN=ON -DQUELVO_BUILD_BENCH=OFF -DQUELVO_TEST_TIMEOUT=900 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-tsan -j"$jobs" --target "${suites[@]}"

pgdir=$(mktemp -d /tmp/quelvo-pg.XXXXXX)
trap 'bash "$root/scripts/pg-test-cluster.sh" stop "$pgdir"' EXIT
QUELVO_TEST_PG=$(bash scripts/pg-test-cluster.sh start "$pgdir")
export QUELVO_TEST_PG
export QT_QPA_PLATFORM=offscreen

# Every report fails its test (the exit code after a report is 66).
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
labels=$(IFS='|'; echo "${suites[*]}")
# The suites' short time-outs (a simulated modem's commands time out after
# 1 s) are tight for code that runs several times slower: a test that fails
# is run again, up to three times. A race report is never forgiven that way:
# every run's output is searched for reports afterwards.
status=0
ctest --test-dir build-tsan -L "^(${labels})\$" --output-on-failure --repeat until-pass:3 -j"$jobs" || status=$?
log=build-tsan/Testing/Temporary/LastTest.log
if grep -q "WARNING: ThreadSanitizer" "$log"; then
  echo "ThreadSanitizer reports (see $log):"
  grep -A3 "WARNING: ThreadSanitizer" "$log" | grep -E "WARNING|#[0-3] " | head -100
  exit 1
fi
exit "$status"
