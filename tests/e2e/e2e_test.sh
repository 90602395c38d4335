#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end on a real X display: qifimport, filled in through the keyboard,
# converts a QIF file and hands the statement to the stand-in for the
# accounting product, registered for .tsw files in temporary XDG folders.
# The stand-in's journal must then hold the file's transactions, in order.
#
#     e2e_test.sh QIFIMPORT STANDIN SAMPLE.qif
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

qifimport=$1
standin=$2
sample=$3

work=$(mktemp -d)
xvfb=""
cleanup() {
  pkill -f -- "$work" 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    echo "e2e: window on screen: $(xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
  [ -f "$work/qifimport.log" ] && sed 's/^/e2e: qifimport: /' "$work/qifimport.log" >&2
  exit 1
}

mkdir -p "$work/data" "$work/config" "$work/tmp" "$work/home" "$work/run" "$work/My Bank"
chmod 700 "$work/run"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

start_xvfb "$work" || fail "Xvfb did not start"

"$standin" --register || fail "the stand-in could not register"
"$standin" --write-account-list || fail "the stand-in could not write the account list"

qif="$work/My Bank/June.qif"
tsw="$work/My Bank/June.tsw"
journal="$XDG_DATA_HOME/tallystone-standin/journal.txt"
cp "$sample" "$qif"

# The id of the first window with this name, once there is one.
window() { wait_for_window "$1" 150; }

lines() { if [ -f "$journal" ]; then wc -l <"$journal"; else echo 0; fi; }

wait_for_lines() {
  for _ in $(seq 1 150); do [ "$(lines)" -ge "$1" ] && return 0; sleep 0.1; done
  fail "the journal has $(lines) lines, not $1"
}

# One run of the dialog: QIF file, statement file, account, OK.
run_dialog() {
  start_gui "$work/qifimport.log" "Import Bank Statement" "$qifimport" ||
    fail "no Import Bank Statement window"
  dialog=$gui_window
  # Give the new window a moment to take the keyboard focus it was given.
  sleep 0.5
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key Tab                      # from OK to the QIF file
  xdotool type --delay 10 "$qif"
  xdotool key Tab Tab                  # past Browse to the statement file
  xdotool type --delay 10 "$tsw"
  xdotool key Tab                      # the account
  xdotool type --delay 10 "Cheque Account"
  xdotool key Tab Tab Tab Tab Tab Return   # the link, Cancel, Help, Browse, OK
}

# The review of what will go in: Enter imports, Escape goes back.
review() {
  local window
  window=$(wait_for_window "Review the Import" 150) || fail "no review window"
  sleep 0.3
  xdotool windowfocus --sync "$window"
  sleep 0.3
  xdotool key "$1"
}

wait_exit() {
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  fail "qifimport did not end"
}

# The stand-in is handed the statement under a name of the run's own.
handed_prefix="$work/My Bank/June.handed-off-"

close_standin() {
  pkill -f -- "$handed_prefix" 2>/dev/null || true
}

# First run: a new statement file.
run_dialog
review Return
wait_exit
wait_for_lines 8
close_standin

expected=$(printf '%s\n' -1250.00 3412.56 -86.40 -19.99 -1000.00 -142.15 12.75 -54.30)
[ "$(cut -f3 "$journal")" = "$expected" ] || fail "wrong amounts: $(cut -f3 "$journal" | tr '\n' ' ')"
[ "$(cut -f1 "$journal" | sort -u)" = "Cheque Account" ] || fail "wrong account"
[ "$(cut -f5 "$journal" | grep -cxE '[0-9A-F]{32}')" = 8 ] || fail "wrong FITIDs"
[ "$(cut -f5 "$journal" | sort -u | wc -l)" = 8 ] || fail "FITIDs repeat"
handed=$(cut -f8 "$journal" | sort -u)
[[ "$handed" =~ ^"$handed_prefix"[0-9a-z]{10}\.tsw$ ]] || fail "wrong source file: $handed"
cmp -s "$handed" "$tsw" || fail "the file handed over is not the statement"
[ "$(head -n1 "$journal" | cut -f2,4,6,7)" = "$(printf '20240301\tDEBIT\tRiverside Property Management\tRent March')" ] \
  || fail "wrong first line: $(head -n1 "$journal")"

# Second run: the statement file exists; Yes to the question replaces it.
# The review shows every transaction as handed off before, unticked:
# ticking them all (Ctrl+A, Space) hands them off again, and the stand-in,
# which knows them by their FITIDs, adds none of them again.
run_dialog
question=$(window "Tallystone") || fail "no question about the existing file"
xdotool windowfocus --sync "$question"
sleep 0.2
xdotool key Return
review ctrl+a
xdotool key space Return
wait_exit
# The stand-in reports once it has written its journal.
window "^Tallystone$" >/dev/null || fail "the stand-in did not report the second import"
close_standin
[ "$(lines)" -eq 8 ] || fail "the second import of the same statement left $(lines) lines, not 8"
[ "$(cut -f3 "$journal")" = "$expected" ] || fail "the second import changed the journal"
ledgers=$(ls "$XDG_DATA_HOME/qifimport/"ledger-*.txt 2>/dev/null | wc -l)
[ "$ledgers" -eq 1 ] || fail "no ledger of what the account was given"

"$standin" --unregister || fail "the stand-in could not unregister"
echo "e2e: 2 passed, 0 failed"
