#!/usr/bin/env bash
# Runs the window bench on a real X server (Xvfb), so that painting and the
# round trips to the X server count as they do for a user:
#
#   bash scripts/desktop-bench-x11.sh BUILD_DIR [desktop_bench options...]
#
# e.g. bash scripts/desktop-bench-x11.sh build-bench --figures actions
#
# BUILD_DIR holds bench/desktop_bench. Xvfb gets a free display and a
# 1920x1080 screen, and stops with the bench. QUELVO_TEST_PG, when set, adds
# the PostgreSQL run, as it does offscreen.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
bench=$build/bench/desktop_bench
[ -x "$bench" ] || { echo "no $bench: build the target desktop_bench first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }

# The first display number without a server.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start on :$display" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$bench" "$@"
