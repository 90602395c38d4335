#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end for the Windows build, under Wine on an Xvfb display: a recorder
# is registered for .tsw files in Wine's registry, and qifimport.exe, filled
# in through the keyboard and the clipboard, converts a QIF file in a folder
# with blanks and non-ASCII letters for an account of C:\Temp\olacclst.dat.
# The recorder, registered with a switch before the file as a product may
# need one, must be started with that switch and the statement's short path,
# and the statement must be the one the Linux build writes for the same file
# and account. A conversion that fails then starts nothing and
# keeps the old statement.
#
#     e2e_windows_test.sh WINE-RUN QIFIMPORT.EXE RECORDER.EXE SAMPLE.qif LINUX-BUILD-DIR
#
# With QIFIMPORT_SCREENSHOT set to a .png path, the filled-in dialog is saved
# there (ImageMagick's import).
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

wine_run=$(realpath "$1")
qifimport=$(realpath "$2")
recorder=$(realpath "$3")
sample=$(realpath "$4")
linux_qif2tsw=$(realpath "$5")/tools/qif2tsw/qif2tsw

if [ ! -x "$linux_qif2tsw" ]; then
  echo "e2e: no Linux build to compare with ($linux_qif2tsw); scripts/build.sh default makes one"
  exit 77
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
xvfb=""
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  if [ -n "${QIFIMPORT_FAIL_SHOT:-}" ]; then import -window root "$QIFIMPORT_FAIL_SHOT" || true; fi
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    echo "e2e: window on screen: $(xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
  [ -f "$work/qifimport.log" ] && sed 's/^/e2e: qifimport: /' "$work/qifimport.log" >&2
  exit 1
}

start_xvfb "$work" || fail "Xvfb did not start"

# A fresh Wine prefix: nothing registered, no account list.
"$wine_run" cmd /c exit >/dev/null 2>&1 || fail "Wine does not start"
drive_c="$WINEPREFIX/drive_c"
# Without a window manager, Wine draws the windows' frames itself, as Windows
# would.
"$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null

# The recorder, installed in a folder with a blank and registered for .tsw
# (Wine's HKEY_CLASSES_ROOT shows the machine's classes only).
installed="$drive_c/Program Files/Tallystone Recorder"
mkdir -p "$installed"
cp "$recorder" "$installed/recorder.exe"
"$wine_run" reg add 'HKLM\Software\Classes\.tsw' /ve /d Tallystone.Statement /f >/dev/null
"$wine_run" reg add 'HKLM\Software\Classes\Tallystone.Statement\shell\open\command' /ve \
  /d '"C:\Program Files\Tallystone Recorder\recorder.exe" /import "%1"' /f >/dev/null

mkdir -p "$drive_c/Temp"
printf '%s\r\n' "Cheque Account,CHECKING,AUD,12345678,062000,TLYS-DEMO" \
  "Visa Card,CREDIT,AUD,4111222233334444,062000,TLYS-DEMO" >"$drive_c/Temp/olacclst.dat"

folder='Wyciąg bankowy Łódź'
mkdir -p "$drive_c/Temp/$folder"
cp "$sample" "$drive_c/Temp/$folder/June.qif"
tsw="$drive_c/Temp/$folder/June.tsw"
received="$installed/received.txt"

# The id of the first window with this name, once there is one.
window() { wait_for_window "$1" 600; }

# Types text into the focused field through the clipboard: xdotool cannot
# type letters that the keyboard map lacks into Wine's windows.
paste() {
  printf '%s' "$1" | xclip -selection clipboard
  sleep 0.3
  xdotool key ctrl+v
}

# One run of the dialog: QIF file, statement file, account, OK.
run_dialog() {
  (cd "$work" && exec "$wine_run" "$qifimport" >"$work/qifimport.log" 2>&1) &
  pid=$!
  dialog=$(window "Import Bank Statement") || fail "no Import Bank Statement window"
  sleep 1
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key Tab                      # from OK to the QIF file
  paste "C:\\Temp\\$folder\\$1"
  xdotool key Tab Tab                  # past Browse to the statement file
  paste "C:\\Temp\\$folder\\June.tsw"
  xdotool key Tab                      # the account
  xdotool type --delay 30 "Cheque Account"
  sleep 0.5
  if [ -n "${QIFIMPORT_SCREENSHOT:-}" ] && [ "$1" = June.qif ]; then
    import -window "$dialog" "$QIFIMPORT_SCREENSHOT" || fail "no screenshot"
  fi
  xdotool key Tab Tab Tab Tab Tab Return   # the link, Cancel, Help, Browse, OK
}

# Makes a window the active one: without a window manager Wine gives the
# focus back to no window when a message box closes, and a key would go
# nowhere, or to a window it was not meant for. A click on the title bar,
# which Wine draws itself, activates the window and presses nothing.
activate() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1
  sleep 0.3
}

# Answers message boxes and the review with their default button (Import
# for the review), each once: every one until qifimport ends, or, given a
# number, that many.
answer_boxes() {
  local wanted=${1:-} answered=0 last="" box
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || { pid=""; return 0; }
    box=$(xdotool search --onlyvisible --name '^(Tallystone|Review the Import)$' 2>/dev/null |
      head -n1 || true)
    if [ -n "$box" ] && [ "$box" != "$last" ]; then
      sleep 0.3
      activate "$box"
      xdotool key Return
      last=$box
      answered=$((answered + 1))
    elif [ -z "$box" ] && [ -n "$wanted" ] && [ "$answered" -ge "$wanted" ]; then
      return 0
    fi
    sleep 0.2
  done
  fail "qifimport did not end"
}

# First run: a new statement, handed to the recorder.
run_dialog June.qif
answer_boxes
for _ in $(seq 1 100); do [ -f "$received" ] && break; sleep 0.1; done
[ -f "$received" ] || fail "the recorder was not started"

[ "$(sed -n 1p "$received")" = 2 ] || fail "the recorder got $(sed -n 1p "$received") arguments"
[ "$(sed -n 2p "$received")" = /import ] || fail "the recorder got no /import: $(sed -n 2p "$received")"
argument=$(sed -n 3p "$received")
case "$argument" in
  *' '*) fail "the argument is not a short path: $argument" ;;
esac
[ "$("$wine_run" winepath -u "$argument" | tr -d '\r')" -ef "$tsw" ] ||
  fail "the argument $argument is not the statement"

"$linux_qif2tsw" -q --no-ledger --account-list "$drive_c/Temp/olacclst.dat" --account "Cheque Account" \
  "$sample" "$work/linux.tsw" || fail "the Linux qif2tsw failed"
cmp -s "$work/linux.tsw" "$installed/received.tsw" ||
  fail "the statement differs from the Linux build's: $(cmp "$work/linux.tsw" "$installed/received.tsw")"
cmp -s "$work/linux.tsw" "$tsw" || fail "the statement file changed after the hand-off"

# Second run: a QIF file that does not convert, onto the existing statement
# (Yes to the question). Nothing may be started, and the statement stays.
printf 'D1/6/2024\r\nT1\r\n^\r\nD31/04/2008\r\nT2\r\n^\r\n' >"$drive_c/Temp/$folder/May.qif"
rm -f "$received" "$installed/received.tsw"
run_dialog May.qif
answer_boxes 2 # Yes to replacing the statement, then the conversion's error
sleep 2
[ ! -f "$received" ] || fail "a failed conversion started the recorder with $(sed -n 3p "$received")"
cmp -s "$work/linux.tsw" "$tsw" || fail "a failed conversion changed the old statement"
# The dialog comes back with its inputs for another try; Alt+F4 closes it.
kill -0 "$pid" 2>/dev/null || fail "the dialog did not come back after the failed conversion"
xdotool search --onlyvisible --name '^Import Bank Statement$' >/dev/null ||
  fail "the dialog is not on screen after the failed conversion"
activate "$dialog"
xdotool key alt+F4
answer_boxes

echo "e2e: 2 passed, 0 failed"
