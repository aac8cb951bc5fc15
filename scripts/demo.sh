#!/usr/bin/env bash
# DEMO (not the main job; that is scripts/run.sh): shows one SMS travel
# through the gateway without any hardware. It builds what is missing, starts
# the modem simulator on a pseudo-terminal, registers it as device DEMO1 in a
# fresh demo database, queues one SMS with plain SQL, starts the daemon and
# watches the message being sent and moved to the archive (within a minute).
# Everything lives in var/demo/ under the checkout (DEMO_DIR names another
# folder) and is made anew each run; the daemon and the simulator are stopped
# at the end. DEMO_PORT is the daemon's link port (2126). QUELVO_BUILD_DIR
# names a build tree whose quelvo25 and modemsim to use as they are, without
# building (the tests use their own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -n "${QUELVO_BUILD_DIR:-}" ]; then
  build=$QUELVO_BUILD_DIR
else
  bash scripts/build-release.sh
  build="$root/build-release"
fi
daemon="$build/quelvo25"
modemsim="$build/modemsim"

demo=${DEMO_DIR:-$root/var/demo}
# Only a folder of an earlier demo is emptied: DEMO_DIR may name anything.
if [ -n "${DEMO_DIR:-}" ] && [ -n "$(ls -A "$demo" 2>/dev/null)" ] && [ ! -e "$demo/.quelvo-demo" ]; then
  echo "$demo is not empty and holds no earlier demo; name an empty or new folder in DEMO_DIR"
  exit 1
fi
rm -rf "$demo"
mkdir -p "$demo"
: >"$demo/.quelvo-demo"
demo=$(cd "$demo" && pwd)
db="$demo/quelvo.db"
conf="$demo/quelvo.conf"
port=${DEMO_PORT:-2126}

# Every statement waits up to 5 s for a lock the daemon holds (it writes the
# same file) instead of failing at once with "database is locked".
sql() { sqlite3 -cmd '.timeout 5000' "$@"; }

pids=()
# The daemon first, so that it does not see its modem vanish.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

echo "== 1. modem simulator"
"$modemsim" >"$demo/modemsim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$demo/modemsim.out" ] && break; sleep 0.1; done
pty=$(head -1 "$demo/modemsim.out")
[ -c "$pty" ] || { echo "the modem simulator did not start: $(cat "$demo/modemsim.out")"; exit 1; }
echo "   answers on $pty"

echo "== 2. database with the simulator as device DEMO1"
sql "$db" <schema/sqlite.sql
sql "$db" "INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, AUTOCONNECTMODE, BAUDRATE, LOADINBOX, ENABLESMSSEND,
                                   PREDEFLISTPHONEBOOKMEMORYTYPE)
           VALUES ('DEMO1', '$pty', 1, 115200, 1, 1, '{2F1B7C1E-3A52-4C7B-9E61-0D4A6B8C9E01}');"

echo "== 3. one SMS queued with SQL"
sql "$db" "BEGIN;
INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE)
VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 'Hello from the Quelvo demo', 'DEMO1');
INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, COPY)
VALUES ('{0D2A4E5B-1C3F-4A6B-9E8D-7F6A5B4C3D2E}', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', '+4917012345678', 0, 1);
COMMIT;"
sql -header -column "$db" "SELECT SMSTYPE, DEVICECODE, SMSMESSAGE FROM OUTBOXMASTER;"

echo "== 4. the daemon (log: $demo/quelvo.log)"
version=$("$daemon" --version | sed -n 's/.*Quelvo \([0-9.]*\).*/\1/p')
# It holds the link's password: for this user alone.
(umask 077 && cat >"$conf") <<CONF
[SOFTWARE/Quelvo/PC Vantrel/$version]
Services\\DBConnectionString="Driver=QSQLITE;Database=$db"
Services\\LogFileName=$demo/quelvo.log
Services\\SMSServerPort=$port
Services\\SMSServerAddress=127.0.0.1
Services\\ConnectPassword=demo-$RANDOM$RANDOM
CONF
"$daemon" --config "$conf" 2>"$demo/quelvo25.stderr" &
pids+=($!)

echo "== 5. waiting for the message to reach the archive (SMSTYPE 2)"
for second in $(seq 60); do
  # A poll that still meets a lock after the time-out just tries again.
  type=$(sql "$db" "SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID='{6F9619FF-8B86-D011-B42D-00C04FC964FF}';" || true)
  if [ "$type" = 2 ]; then
    echo "   sent and archived after about $second s:"
    sql -header -column "$db" "SELECT SMSTYPE, DEVICECODE, SMSMESSAGE FROM OUTBOXMASTER;"
    sql -header -column "$db" "SELECT BNUMBER, SENT, RETRY, MESSAGEREF, MODIFIEDDATE FROM OUTBOXLOG;"
    exit 0
  fi
  kill -0 "${pids[1]}" 2>/dev/null || { echo "the daemon ended:"; cat "$demo/quelvo25.stderr"; exit 1; }
  sleep 1
done
echo "not archived within 60 s; the daemon said:"
cat "$demo/quelvo25.stderr"
exit 1
