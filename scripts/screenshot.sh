#!/usr/bin/env bash
# Runs the desktop program under Xvfb on a small gateway database with a
# populated inbox and three simulated modems, and saves pictures of its main
# window for a person to look at what it shows:
#
#   corvane-screenshot.png  the window over a whole 1280x800 screen, inbox
#   corvane-fullscreen.png  the window over a whole 1920x1080 screen: its
#                           inbox above its device grid
#   corvane-800x540.png     the window at its first size, 800x540: the inbox
#                           above the device grid
#
#   bash scripts/screenshot.sh BUILD_DIR [OUTPUT.png]
#
# BUILD_DIR holds corvane and modemsim; the pictures go to BUILD_DIR (the
# first one to OUTPUT.png when named, the others beside it). The devices are
# shown by keyboard, as a person would: a click into the explorer's free
# space, End (the engine's node, the last), Return.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$build/corvane-screenshot.png}
pictures=$(dirname "$out")
work=$(mktemp -d /tmp/quelvo-screenshot.XXXXXX)
sim_pids=()
stop_modems() {
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  sim_pids=()
}
cleanup() {
  stop_modems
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
    printf "INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,RECEIVEDDATE,DEVICECODE,IMSI,PDU) VALUES('{SHOT-IN-%d}',0,%d,'%s','%s',strftime('%%Y-%%m-%%d %%H:%%M:%%f','now','localtime','-%d minutes'),strftime('%%Y-%%m-%%d %%H:%%M:%%f','now','localtime','-%d minutes'),'GSM%d','23201%010d','SHOT%d');\n" \
      "$i" "$status" "$s" "$t" "$((i * 37))" "$((i * 37))" "$((i % 3 + 1))" "$((1234567890 + i))" "$i"
  done
  echo "INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE) VALUES('{SHOT-SR-1}',7,0,'+436641234567','Delivered',strftime('%Y-%m-%d %H:%M:%f','now','localtime'),'GSM1');"
  echo "COMMIT;"
} | sqlite3 "$db"

# Three modems for the devices page, the third without a network; each run
# of the program gets fresh ones.
start_modems() {
  sqlite3 "$db" "DELETE FROM SMSSERVICE;"
  local n
  for n in 1 2 3; do
    local flags=()
    [ "$n" = 3 ] && flags=(--unregistered)
    "$build/modemsim" "${flags[@]}" > "$work/modem$n.txt" &
    sim_pids+=($!)
    for _ in $(seq 1 50); do [ -s "$work/modem$n.txt" ] && break; sleep 0.1; done
    local port
    port=$(head -1 "$work/modem$n.txt")
    sqlite3 "$db" "INSERT INTO SMSSERVICE(DEVICECODE,PORTNAME,AUTOCONNECTMODE,BAUDRATE,LOADINBOX,ENABLESMSSEND,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES('GSM$n','$port',1,115200,1,1,'{SHOT-DEVICE-$n}');"
  done
}

cat > "$work/quelvo.conf" <<CONF
[SOFTWARE/Quelvo/PC Vantrel/2.5.8]
Services\\DBConnectionString="Driver=QSQLITE;Database=$db"
Services\\LogFileName=$work/engine_LOG.txt
CONF

# shoot WIDTHxHEIGHT INBOX.png BOTH.png: the program over a screen of that
# size (-geometry places it; there is no window manager to maximise it),
# its inbox, then its inbox above its devices (BOTH empty: the inbox only).
shoot() {
  local size=$1 inbox=$2 both=$3
  start_modems
  QUELVO_CONFIG=$work/quelvo.conf TMPDIR=$work QT_QPA_PLATFORM=xcb BIN=$build/corvane SIZE=$size \
    INBOX=$inbox BOTH=$both \
    xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
      set -e
      "$BIN" -geometry "${SIZE}+0+0" > "$TMPDIR/corvane.out" 2>&1 &
      pid=$!
      sleep 8
      xwd -root -silent | xwdtopnm 2>/dev/null > "$TMPDIR/inbox.pnm"
      pnmtopng < "$TMPDIR/inbox.pnm" > "$INBOX"
      if [ -n "$BOTH" ]; then
      height=${SIZE#*x}
      xdotool mousemove 40 $((height - 60)) click 1
      sleep 0.5
      xdotool key End Return
      sleep 3
      xwd -root -silent | xwdtopnm 2>/dev/null > "$TMPDIR/devices.pnm"
      pnmcat -tb "$TMPDIR/inbox.pnm" "$TMPDIR/devices.pnm" 2>/dev/null | pnmtopng > "$BOTH"
      fi
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true'
  stop_modems
}

shoot 1280x800 "$out" ""
shoot 1920x1080 "$work/large-inbox.png" "$pictures/corvane-fullscreen.png"
shoot 800x540 "$work/small-inbox.png" "$pictures/corvane-800x540.png"
echo "screenshots: $out $pictures/corvane-fullscreen.png $pictures/corvane-800x540.png"
