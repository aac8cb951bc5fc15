#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates a settings file and
# an SQLite database when they do not exist yet, and runs the gateway daemon
# quelvo25 in the foreground (Ctrl+C stops it).
#
# As root it uses the files of the installed service: /etc/quelvo/quelvo.conf,
# /var/lib/quelvo/quelvo.db and /var/log/quelvo/. Otherwise it keeps them
# in var/ under the checkout. QUELVO_CONFIG names another settings file,
# QUELVO_VAR another folder for all three, QUELVO_PORT the link port a new
# settings file gets (2026), BUILD_DIR another build tree.
# What it creates besides the build tree is readable by its owner only
# (folders 0700, files 0600:
# the settings hold the link password), except that as root the settings
# folder and file are also the service group's (0750, 0640) once the user
# quelvo exists; a new settings file lets the link listen on 127.0.0.1 only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-$root/build-release}
BUILD_DIR=$build bash scripts/build-release.sh
daemon="$build/quelvo25"
# From here on (not for the build tree): the owner's alone, the daemon's
# database and log included.
umask 077

if [ -n "${QUELVO_VAR:-}" ]; then
  mkdir -p "$QUELVO_VAR"
  var=$(cd "$QUELVO_VAR" && pwd)
  conf=${QUELVO_CONFIG:-$var/quelvo.conf}
  db=$var/quelvo.db
  log=$var/quelvo.log
elif [ "$(id -u)" = 0 ]; then
  conf=${QUELVO_CONFIG:-/etc/quelvo/quelvo.conf}
  db=/var/lib/quelvo/quelvo.db
  log=/var/log/quelvo/quelvo.log
else
  conf=${QUELVO_CONFIG:-$root/var/quelvo.conf}
  db=$root/var/quelvo.db
  log=$root/var/quelvo.log
fi

# The installed service (user quelvo) reads the settings: as root, the
# folder and file this command makes for it are its group's too, once it
# exists (not those of a folder named by QUELVO_VAR).
service_group=
if [ "$(id -u)" = 0 ] && [ -z "${QUELVO_VAR:-}" ] && getent group quelvo >/dev/null 2>&1; then
  service_group=quelvo
fi
conf_dir=$(dirname "$conf")
if [ ! -d "$conf_dir" ]; then
  mkdir -p "$conf_dir"
  if [ -n "$service_group" ] && [ "$conf_dir" = /etc/quelvo ]; then
    chgrp "$service_group" "$conf_dir" && chmod 750 "$conf_dir"
  fi
fi

if [ ! -e "$conf" ]; then
  version=$("$daemon" --version | sed -n 's/.*Quelvo \([0-9.]*\).*/\1/p')
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  cat >"$conf" <<CONF
; Quelvo gateway settings, written by scripts/run.sh. See "Settings file" in README.md.
[SOFTWARE/Quelvo/PC Vantrel/$version]
Services\\DBConnectionString="Driver=QSQLITE;Database=$db"
Services\\LogFileName=$log
Services\\SMSServerPort=${QUELVO_PORT:-2026}
Services\\ConnectPassword=$password
; 127.0.0.1: only clients on this machine reach the service link. Empty opens
; it on all addresses (see "Service link" in README.md).
Services\\SMSServerAddress=127.0.0.1
; The desktop program corvane reading this file follows this daemon over its
; service link instead of running a second engine on the same database (see
; "The desktop program" in README.md).
WindowsServiceMode=1
Client Services\\SMSServerHost=127.0.0.1
Client Services\\SMSServerPort=${QUELVO_PORT:-2026}
Client Services\\ConnectPassword=$password
CONF
  if [ -n "$service_group" ]; then
    chgrp "$service_group" "$conf" && chmod 640 "$conf"
  fi
  echo "Created the settings file $conf (service link password: $password)"
  port=${QUELVO_PORT:-2026}
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    cat <<BUSY
Port $port already serves another program on this machine (another user's gateway?).
This daemon's service link waits for it (KOR-1301 in the log) until you give it another
port: Services\\SMSServerPort in $conf, then Ctrl+C and run.sh again (or kill -HUP).
BUSY
  fi
fi

if [ ! -e "$log" ]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

# The daemon may hold the database already (run.sh run again beside it): a
# busy time-out instead of "database is locked" at once.
sql() { sqlite3 -cmd '.timeout 5000' "$db" "$@"; }

# Only the database this script set up is created here; a settings file that
# names another database is left to its owner.
if grep -qF "Database=$db\"" "$conf"; then
  if [ ! -e "$db" ]; then
    mkdir -p "$(dirname "$db")"
    sql <schema/sqlite.sql
    echo "Created the SQLite database $db"
  fi
  devices=$(sql 'SELECT COUNT(*) FROM SMSSERVICE;')
  if [ "$devices" = 0 ]; then
    cat <<HINT
No device is configured, so the gateway will neither send nor receive.
Add a modem as a row of the SMSSERVICE table (see "Adding a device" in README.md), e.g.:
  sqlite3 -cmd '.timeout 5000' $db "INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, AUTOCONNECTMODE, BAUDRATE, LOADINBOX, ENABLESMSSEND, PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES ('GSM1', '/dev/ttyUSB0', 1, 115200, 1, 1, '{8A1E5C52-0D3B-4E39-9D38-6B7C1F0A2E11}');"
The running daemon picks a new row up within a few seconds.
HINT
  fi
fi

# The window beside the daemon: it reads this file only where it has no
# file of its own, so another file is named to it.
if [ "$conf" = /etc/quelvo/quelvo.conf ]; then
  window="$build/corvane"
else
  window="QUELVO_CONFIG=$conf $build/corvane"
fi
echo "The desktop program follows this daemon when started with: $window"
echo "Starting $daemon --config $conf (Ctrl+C stops it)"
exec "$daemon" --config "$conf"
