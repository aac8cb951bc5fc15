#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the libFuzzer targets for a bounded time, then every GoogleTest suite through
# CTest against SQLite and a throwaway PostgreSQL cluster. Libraries, programs,
# tests and benchmarks are built once, with AddressSanitizer and
# UndefinedBehaviorSanitizer, so every suite runs under both; the benchmarks
# are only compiled here (their figures mean nothing in such a build). The
# desktop suites then run again in a Release build (build-release-tests/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh test

# -O1 keeps the sanitizer build quick to compile and its reports exact;
# -g1 gives the line numbers a report needs without full debug info.
cmake -S . -B build-sanitize -G Ninja -DQUELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-sanitize -j"$jobs"

# Fuzz targets: arbitrary input must never crash the decoders.
if ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  cmake -S . -B build-fuzz -G Ninja -DQUELVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
  cmake --build build-fuzz -j"$jobs"
  # The targets are independent: run them side by side, each for the same
  # wall time, and fail if any of them found a crash.
  pids=() names=()
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    echo "== fuzzing $name for ${FUZZ_SECONDS:-30} s"
    "$f" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=0 "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1 &
    pids+=($!) names+=("$name")
  done
  failed=0
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
      echo "$name: $(grep -E '^(#[0-9]+ +DONE|Done)' "build-fuzz/$name.log" | tail -1)"
    else
      tail -50 "build-fuzz/$name.log"; echo "fuzz target $name failed"; failed=1
    fi
  done
  [ "$failed" = 0 ] || exit 1
fi

pgdir=$(mktemp -d /tmp/quelvo-pg.XXXXXX)
trap 'bash "$root/scripts/pg-test-cluster.sh" stop "$pgdir"' EXIT
QUELVO_TEST_PG=$(bash scripts/pg-test-cluster.sh start "$pgdir")
export QUELVO_TEST_PG
export QT_QPA_PLATFORM=offscreen

# A sanitizer report fails the test that caused it, with a stack trace.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The desktop program's suites once more in an optimised build, as users run
# it: a fault that shows only at full speed (a worker answering before the
# window looks, a reconnect racing a refresh) fails here.
cmake -S . -B build-release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_BUILD_BENCH=OFF
cmake --build build-release-tests -j"$jobs" --target desktop_data_tests desktop_dialogs_tests desktop_main_tests
ctest --test-dir build-release-tests --output-on-failure -j"$jobs" -L '^desktop_'

# The desktop program on a real (virtual) screen: pictures of its window for
# a person to look at, build-sanitize/corvane-screenshot.png, and its inbox
# above its device grid at full screen, 1920x1080 (corvane-fullscreen.png),
# and at 800x540 (corvane-800x540.png).
bash scripts/screenshot.sh build-sanitize
