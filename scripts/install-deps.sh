#!/usr/bin/env bash
# Installs the Debian packages the project needs:
#   install-deps.sh [run]   what building and running the gateway need
#   install-deps.sh test    that, and what the tests add: the PostgreSQL
#                           server, clang for fuzzing, GoogleTest, Google
#                           Benchmark, systemd-analyze, python3, and Xvfb
#                           with netpbm and xdotool for the desktop window's
#                           screenshots
# Idempotent: asks apt only when something is missing. Installs as root, or
# through sudo; without either it prints the apt-get lines to run and exits 1.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build g++
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev
  pkg-config libzip-dev libxlsxwriter-dev libfreexl-dev
  sqlite3 tzdata
)
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql python3 python3-gammu systemd
  xvfb xauth x11-apps netpbm fonts-dejavu-core xdotool
)

case "${1:-run}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" = 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Installing them needs root, and there is no sudo. As root, run:" >&2
  echo "apt-get update"
  echo "apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
