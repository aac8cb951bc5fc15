#!/usr/bin/env bash
# DEMO (not the main job; that is scripts/run.sh): shows one SMS travel
# through the gateway without any hardware. It builds what is missing, starts
# the modem simulator on a pseudo-terminal, registers it as device DEMO1 in a
# fresh demo database, queues one SMS with plain SQL, starts the daemon and
# watches the message being sent and moved to the archive (within a minute).
# Everything lives in var/demo/ under the checkout and is made anew each run;
# the daemon and the simulator are stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/build-release.sh
daemon="$root/build-release/quelvo25"
modemsim="$root/build-release/modemsim"

demo="$root/var/demo"
rm -rf "$demo"
mkdir -p "$demo"
db="$demo/quelvo.db"
conf="$demo/quelvo.conf"
port=${DEMO_PORT:-2126}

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
sqlite3 "$db" <schema/sqlite.sql
sqlite3 "$db" "INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, AUTOCONNECTMODE, BAUDRATE, LOADINBOX, ENABLESMSSEND,
                                       PREDEFLISTPHONEBOOKMEMORYTYPE)
               VALUES ('DEMO1', '$pty', 1, 115200, 1, 1, '{2F1B7C1E-3A52-4C7B-9E61-0D4A6B8C9E01}');"

echo "== 3. one SMS queued with SQL"
sqlite3 "$db" "BEGIN;
INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE)
VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 'Hello from the Quelvo demo', 'DEMO1');
INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, COPY)
VALUES ('{0D2A4E5B-1C3F-4A6B-9E8D-7F6A5B4C3D2E}', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', '+4917012345678', 0, 1);
COMMIT;"
sqlite3 -header -column "$db" "SELECT SMSTYPE, DEVICECODE, SMSMESSAGE FROM OUTBOXMASTER;"

echo "== 4. the daemon (log: $demo/quelvo.log)"
version=$("$daemon" --version | sed -n 's/.*Quelvo \([0-9.]*\).*/\1/p')
cat >"$conf" <<CONF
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
  type=$(sqlite3 "$db" "SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID='{6F9619FF-8B86-D011-B42D-00C04FC964FF}';")
  if [ "$type" = 2 ]; then
    echo "   sent and archived after about $second s:"
    sqlite3 -header -column "$db" "SELECT SMSTYPE, DEVICECODE, SMSMESSAGE FROM OUTBOXMASTER;"
    sqlite3 -header -column "$db" "SELECT BNUMBER, SENT, RETRY, MESSAGEREF, MODIFIEDDATE FROM OUTBOXLOG;"
    exit 0
  fi
  kill -0 "${pids[1]}" 2>/dev/null || { echo "the daemon ended:"; cat "$demo/quelvo25.stderr"; exit 1; }
  sleep 1
done
echo "not archived within 60 s; the daemon said:"
cat "$demo/quelvo25.stderr"
exit 1
