#!/usr/bin/env bash
# Runs the desktop program once under Xvfb (1280x800) on a small gateway
# database with a populated inbox and a simulated modem, and saves a picture
# of the screen, for a person to look at what the window shows.
#
#   bash scripts/screenshot.sh BUILD_DIR [OUTPUT.png]
#
# BUILD_DIR holds corvane and modemsim; the picture goes to
# BUILD_DIR/corvane-screenshot.png unless named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$build/corvane-screenshot.png}
work=$(mktemp -d /tmp/quelvo-screenshot.XXXXXX)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

db=$work/gateway.db
sqlite3 "$db" < "$root/schema/sqlite.sql"
{
  echo "BEGIN;"
  senders=("+436641234567" "+4915112345678" "+447700900123" "+33612345678" "+436767654321" "+4917655544433")
  texts=("Your parcel is ready for collection at the post office."
         "Meeting moved to 14:30, room 2.01. Please confirm."
         "Reminder: invoice 2026-0142 is due on Friday."
         "Thanks, received with thanks. See you tomorrow!"
         "Alarm: pump station 3 pressure low (1.2 bar)."
         "Can you call me back when you have a minute?")
  for i in $(seq 0 29); do
    s=${senders[$((i % 6))]}
    t=${texts[$((i % 6))]}
    status=$(( i < 4 ? 0 : 1 ))
    printf "INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,RECEIVEDDATE,DEVICECODE,PDU) VALUES('{SHOT-IN-%d}',0,%d,'%s','%s',strftime('%%Y-%%m-%%d %%H:%%M:%%f','now','localtime','-%d minutes'),strftime('%%Y-%%m-%%d %%H:%%M:%%f','now','localtime','-%d minutes'),'GSM1','SHOT%d');\n" \
      "$i" "$status" "$s" "$t" "$((i * 37))" "$((i * 37))" "$i"
  done
  echo "INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE) VALUES('{SHOT-SR-1}',7,0,'+436641234567','Delivered',strftime('%Y-%m-%d %H:%M:%f','now','localtime'),'GSM1');"
  echo "COMMIT;"
} | sqlite3 "$db"

# A modem for the devices page.
"$build/modemsim" > "$work/modem.txt" &
sim_pid=$!
for _ in $(seq 1 50); do [ -s "$work/modem.txt" ] && break; sleep 0.1; done
port=$(head -1 "$work/modem.txt")
sqlite3 "$db" "INSERT INTO SMSSERVICE(DEVICECODE,PORTNAME,AUTOCONNECTMODE,BAUDRATE,LOADINBOX,ENABLESMSSEND,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES('GSM1','$port',1,115200,1,1,'{SHOT-DEVICE-1}');"

cat > "$work/quelvo.conf" <<CONF
[SOFTWARE/Quelvo/PC Vantrel/2.5.8]
Services\\DBConnectionString="Driver=QSQLITE;Database=$db"
Services\\LogFileName=$work/engine_LOG.txt
CONF

# The program runs until the picture is taken; -geometry places its window
# over the whole screen (there is no window manager to maximise it).
QUELVO_CONFIG=$work/quelvo.conf TMPDIR=$work QT_QPA_PLATFORM=xcb OUT=$out BIN=$build/corvane \
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$BIN" -geometry 1280x800+0+0 > "$TMPDIR/corvane.out" 2>&1 &
    pid=$!
    sleep 8
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true'
echo "screenshot: $out"
