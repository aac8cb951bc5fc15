#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates a settings file and
# an SQLite database when they do not exist yet, and runs the gateway daemon
# quelvo25 in the foreground (Ctrl+C stops it).
#
# As root it uses the files of the installed service: /etc/quelvo/quelvo.conf,
# /var/lib/quelvo/quelvo.db and /var/log/quelvo/. Otherwise it keeps them
# in var/ under the checkout. QUELVO_CONFIG names another settings file.
# What it creates is readable by its owner only (the settings hold the link
# password); a new settings file lets the link listen on 127.0.0.1 only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/build-release.sh
daemon="$root/build-release/quelvo25"

if [ "$(id -u)" = 0 ]; then
  conf=${QUELVO_CONFIG:-/etc/quelvo/quelvo.conf}
  db=/var/lib/quelvo/quelvo.db
  log=/var/log/quelvo/quelvo.log
else
  conf=${QUELVO_CONFIG:-$root/var/quelvo.conf}
  db=$root/var/quelvo.db
  log=$root/var/quelvo.log
fi

# The settings folder stays open to the service user, which reads the file
# inside; everything made from here on, the daemon's files included, is the
# owner's alone.
mkdir -p "$(dirname "$conf")"
umask 077

if [ ! -e "$conf" ]; then
  version=$("$daemon" --version | sed -n 's/.*Quelvo \([0-9.]*\).*/\1/p')
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  cat >"$conf" <<CONF
; Quelvo gateway settings, written by scripts/run.sh. See "Settings file" in README.md.
[SOFTWARE/Quelvo/PC Vantrel/$version]
Services\\DBConnectionString="Driver=QSQLITE;Database=$db"
Services\\LogFileName=$log
Services\\SMSServerPort=2026
Services\\ConnectPassword=$password
; 127.0.0.1: only clients on this machine reach the service link. Empty opens
; it on all addresses (see "Service link" in README.md).
Services\\SMSServerAddress=127.0.0.1
CONF
  # The installed service (user quelvo) reads the same file.
  if [ "$(id -u)" = 0 ] && getent group quelvo >/dev/null 2>&1; then
    chgrp quelvo "$conf" && chmod 640 "$conf"
  fi
  echo "Created the settings file $conf (service link password: $password)"
fi

if [ ! -e "$log" ]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

# Only the database this script set up is created here; a settings file that
# names another database is left to its owner.
if grep -qF "Database=$db\"" "$conf"; then
  if [ ! -e "$db" ]; then
    mkdir -p "$(dirname "$db")"
    sqlite3 "$db" <schema/sqlite.sql
    echo "Created the SQLite database $db"
  fi
  devices=$(sqlite3 "$db" 'SELECT COUNT(*) FROM SMSSERVICE;')
  if [ "$devices" = 0 ]; then
    cat <<HINT
No device is configured, so the gateway will neither send nor receive.
Add a modem as a row of the SMSSERVICE table (see "Adding a device" in README.md), e.g.:
  sqlite3 $db "INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, AUTOCONNECTMODE, BAUDRATE, LOADINBOX, ENABLESMSSEND, PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES ('GSM1', '/dev/ttyUSB0', 1, 115200, 1, 1, '{8A1E5C52-0D3B-4E39-9D38-6B7C1F0A2E11}');"
The running daemon picks a new row up within a few seconds.
HINT
  fi
fi

echo "Starting $daemon --config $conf (Ctrl+C stops it)"
exec "$daemon" --config "$conf"
