#!/usr/bin/env bash
# Runs the Release build's desktop and engine suites several times side by
# side (three unless STRESS_RUNS says otherwise) while a busy loop runs on
# every core, and lists each test that failed in any run. A test that waits
# for a fixed time, or for a count calibrated on a quiet machine, fails here.
#
# Builds build-release-tests/ first (only what changed). Each run gets a
# throwaway PostgreSQL cluster of its own and its own TMPDIR, HOME and XDG
# folders, so that the runs share no port, temporary file, settings file or
# single-instance socket. Logs: build-release-tests/stress/run-N.log
# (STRESS_LOGS names another folder).
# Exits 1 when a test failed in any run. Everything it started (busy loops,
# test runs, clusters) ends with it, also on Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build-release-tests
runs=${STRESS_RUNS:-3}
jobs=${JOBS:-$(nproc)}
suites='^(desktop_data_tests|desktop_dialogs_tests|desktop_main_tests|engine_tests)$'

# Short paths: a local socket's path (the single instance's, under TMPDIR)
# may not be longer than 107 bytes, and a device row keeps 60 characters of
# a port name (the simulated modems' links live under TMPDIR).
work=$(mktemp -d /tmp/qs.XXXXXX)
busy=() started=()
cleanup() {
  local pid dir
  trap - EXIT INT TERM
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}" "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  for dir in "$work"/*/pg; do
    [ -d "$dir" ] && bash "$root/scripts/pg-test-cluster.sh" stop "$dir"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target desktop_data_tests desktop_dialogs_tests desktop_main_tests engine_tests

logs=${STRESS_LOGS:-$root/$build/stress}
rm -rf "$logs"
mkdir -p "$logs"
if [ "$(id -u)" = 0 ]; then chmod 755 "$work"; fi

for run in $(seq "$runs"); do
  dir="$work/$run"
  mkdir -p "$dir/t" "$dir/home" "$dir/ctest"
  mkdir -m 700 "$dir/runtime"
  # ctest keeps its own logs under the folder it runs in: a folder per run
  # that reads the build tree's tests.
  printf 'subdirs("%s")\n' "$root/$build/tests" >"$dir/ctest/CTestTestfile.cmake"
  printf '%s\n' "$(bash scripts/pg-test-cluster.sh start "$dir/pg")" >"$dir/pg.conn"
done

for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
echo "== $runs runs of the desktop and engine suites beside $(nproc) busy loops ($jobs tests at a time each)"

SECONDS=0
for run in $(seq "$runs"); do
  dir="$work/$run"
  # setsid: the run and whatever its tests start form one process group,
  # which the clean-up ends as a whole.
  setsid env TMPDIR="$dir/t" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
    XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" XDG_CACHE_HOME="$dir/home/.cache" \
    QUELVO_TEST_PG="$(cat "$dir/pg.conn")" QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$dir/ctest" -L "$suites" -j"$jobs" --output-on-failure --no-tests=error \
    >"$logs/run-$run.log" 2>&1 &
  started+=($!)
done

failed=0
for i in "${!started[@]}"; do
  run=$((i + 1))
  if wait "${started[$i]}"; then status=0; else status=$?; fi
  summary=$(grep -E '^[0-9]+% tests passed' "$logs/run-$run.log" || true)
  echo "run $run: ${summary:-no summary} (exit $status)"
  if [ "$status" != 0 ]; then
    failed=1
    [ -n "$summary" ] || tail -20 "$logs/run-$run.log"
  fi
done
started=()
echo "== all runs ended after $((SECONDS / 60)) min $((SECONDS % 60)) s"

# "  123 - Suite.Test/Param (Failed)" after "The following tests FAILED:".
listed=$(for run in $(seq "$runs"); do
  sed -n '/^The following tests FAILED:/,$p' "$logs/run-$run.log" |
    sed -nE "s/^[[:space:]]*[0-9]+ - (.*) \((.*)\)\$/\1 (\2)\trun $run/p"
done)
if [ -n "$listed" ]; then
  echo "== tests that failed (logs in $logs):"
  printf '%s\n' "$listed" | sort | awk -F'\t' '{ runs[$1] = runs[$1] (runs[$1] ? ", " : "") $2 } END { for (t in runs) print "  " t ": " runs[t] }' | sort
fi
if [ "$failed" != 0 ]; then
  echo "FAILED"
  exit 1
fi
echo "all tests passed in every run"
