#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, on an Xvfb display, in a Wine prefix of its own:
#
# - msiexec /i installs, for every user, exactly the files of the stage into
#   C:\Program Files\qifimport; the installed qif2tsw.exe writes the bytes
#   the Linux build writes; the Start-menu shortcut starts the installed
#   dialog, which finds its help file; there is one uninstall entry, with the
#   version and a publisher;
# - .qif gets an "Open with" entry whose verb starts the dialog with the file
#   filled in (wine start, as a double-click does), while the program that
#   opened .qif files before still does; .tsw is left alone;
# - the installer of a later version replaces the earlier one: one uninstall
#   entry, exactly the later files;
# - the upgrade keeps the settings the program keeps for its user; msiexec /x
#   leaves no file, shortcut or registry key of the program's (its settings
#   included), and the other program's .qif registration as it was;
# - the uninstall entry is "Import Bank Statement", with the icon and links;
#   the licence shown by the installer is LICENSE, whole;
# - the installer's dialogs install for one user into the user's
#   LocalAppData\Programs, needing no administrator, and /x takes it away
#   again.
#
#     msi_test.sh WINE-RUN MSI STAGE VERSION LATER-MSI LATER-STAGE LATER-VERSION
#                 SAMPLE.qif LINUX-BUILD-DIR WORK-DIR
#
# WORK-DIR (in the build folder) holds the Wine prefix; it is made anew each
# run, and kept when the test fails for a look inside.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

wine_run=$(realpath "$1")
msi=$(realpath "$2")
stage=$(realpath "$3")
version=$4
later_msi=$(realpath "$5")
later_stage=$(realpath "$6")
later_version=$7
sample=$(realpath "$8")
linux_qif2tsw=$(realpath "$9")/tools/qif2tsw/qif2tsw
work=${10}

if [ ! -x "$linux_qif2tsw" ]; then
  echo "msi: no Linux build to compare with ($linux_qif2tsw); scripts/build.sh default makes one"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX="$work/prefix"
# Nothing on the host for what the installer adds: winemenubuilder would
# write menu entries and file types below the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
xvfb=""
pid=""
passed=0
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ "$status" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "msi: $*" >&2
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    echo "msi: window on screen: $(xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
  echo "msi: the Wine prefix stays in $WINEPREFIX" >&2
  exit 1
}
trap 'fail "a step failed (line $LINENO)"' ERR
pass() {
  echo "msi: ok: $*"
  passed=$((passed + 1))
}

start_xvfb "$work" || fail "Xvfb did not start"

wine() { "$wine_run" "$@"; }
wine cmd /c exit >/dev/null 2>&1 || fail "Wine does not start"
# Without a window manager, Wine draws the windows' frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/qifimport"
classes='HKLM\Software\Classes'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Windows Installer puts a per-machine shortcut into the Start menu of all
# users; Wine's msiexec always uses the installing user's (its FIXME "set to
# AllUsers profile path if ALLUSERS is set"), so the shortcut is looked for
# in both.
start_menus=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
  "$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")

winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# A value of a key (the default value without a name), as reg query shows it;
# fails when there is none.
reg_value() {
  local out
  if [ $# -eq 1 ]; then
    out=$(wine reg query "$1" /ve 2>/dev/null) || return 1
  else
    out=$(wine reg query "$1" /v "$2" 2>/dev/null) || return 1
  fi
  printf '%s\n' "$out" | tr -d '\r' | sed -nE 's/^    .*    REG_[A-Z_]+    ?(.*)$/\1/p' | head -n1
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }

# The uninstall entries of the program, one line each: key, version, publisher.
uninstall_entries() {
  wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | awk '
    function flush() { if (name == "Import Bank Statement") print key "|" version "|" publisher }
    /^HKEY/ { flush(); key = $0; name = version = publisher = "" }
    $1 == "DisplayName" { name = $0; sub(/^ *DisplayName +REG_SZ +/, "", name) }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { publisher = $0; sub(/^ *Publisher +REG_SZ +/, "", publisher) }
    END { flush() }'
}

# Every file below a folder with its checksum.
listing() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

window() { wait_for_window "$1" 300; }
gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# The text of the dialog's field that has the focus, through the clipboard.
field_text() {
  # xclip stays to serve the text until another program takes the
  # clipboard; its output goes elsewhere, or the caller's $(...) would wait
  # for it.
  printf 'nothing copied' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c
  sleep 0.5
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

# Whether the installed program runs in this test's prefix.
program_runs() {
  local p
  for p in /proc/[0-9]*; do
    if grep -qF 'qifimport\qifimport.exe' "$p/cmdline" 2>/dev/null &&
      tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      return 0
    fi
  done
  return 1
}

# Makes a window the active one and closes it with Alt+F4. Without a window
# manager Wine draws the title bar itself; a click there activates the window
# and presses nothing.
close_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1
  sleep 0.3
  xdotool key alt+F4
}

# Closes the dialog; nothing was converted, so no message box comes.
close_dialog() {
  close_window "$1"
  for _ in $(seq 1 100); do
    program_runs || return 0
    sleep 0.1
  done
  fail "the dialog does not end"
}

check_installed() { # STAGE VERSION
  [ -d "$installed" ] || fail "nothing is installed in $installed"
  listing "$1" >"$work/expected"
  listing "$installed" >"$work/installed"
  diff "$work/expected" "$work/installed" >"$work/diff" ||
    fail "the installed files are not those of $1: $(head -n 20 "$work/diff")"
  entries=$(uninstall_entries)
  [ "$(printf '%s\n' "$entries" | grep -c .)" = 1 ] ||
    fail "not one uninstall entry: ${entries:-none}"
  IFS='|' read -r _ entry_version publisher <<<"$entries"
  [ "$entry_version" = "$2" ] || fail "the uninstall entry's version is $entry_version, not $2"
  [ -n "$publisher" ] || fail "the uninstall entry names no publisher"
}

# A GUID as Windows Installer writes it into its registry keys: the first
# three groups reversed, then each byte with its two hex digits swapped.
packed_guid() {
  local g=${1//[\{\}-]/} out="" i
  out=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
# What the installers are known by: their ProductCodes and the UpgradeCode,
# as they are and packed.
codes() {
  local file code
  for file in "$msi" "$later_msi"; do
    msiinfo export "$file" Property | tr -d '\r' |
      awk -F'\t' '$1 == "ProductCode" || $1 == "UpgradeCode" { print $2 }'
  done | sort -u | while read -r code; do
    echo "${code//[\{\}]/}"
    packed_guid "$code"
  done
}

# The copies of installers that Windows Installer keeps while a product is
# installed.
cached_installers() {
  if [ -d "$drive_c/windows/Installer" ]; then
    find "$drive_c/windows/Installer" -type f | wc -l
  else
    echo 0
  fi
}

shortcuts() {
  for menu in "${start_menus[@]}"; do
    [ ! -f "$menu/Import Bank Statement.lnk" ] || echo "$menu/Import Bank Statement.lnk"
  done
}

# Another program that opens .qif files, there before the installer.
wine reg add "$classes\\.qif" /ve /d Other.QIF /f >/dev/null
wine reg add "$classes\\Other.QIF\\shell\\open\\command" /ve /d '"C:\other\other.exe" "%1"' /f \
  >/dev/null
other_before=$(wine reg query "$classes\\Other.QIF" /s | tr -d '\r')

# An account list, so the dialog starts as it does from the accounting product.
mkdir -p "$drive_c/Temp"
printf '%s\r\n' "Cheque Account,CHECKING,AUD,12345678,062000,TLYS-DEMO" >"$drive_c/Temp/olacclst.dat"

# --- install ------------------------------------------------------------------

cached=$(cached_installers)
wine msiexec /i "$(winpath "$msi")" /qn || fail "msiexec /i failed (status $?)"
check_installed "$stage" "$version"
key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products' ||
  fail "the product is not installed for every user"
pass "msiexec /i installs the $(wc -l <"$work/expected") files of the stage for every user;" \
  "one uninstall entry, $version, '$publisher'"

# --- what the installer shows -----------------------------------------------------

entry=$(uninstall_entries | cut -d'|' -f1)
for name in URLInfoAbout HelpLink; do
  [ "$(reg_value "$entry" "$name")" = https://example.org/qifimport/ ] ||
    fail "the uninstall entry's $name is '$(reg_value "$entry" "$name" || true)'"
done
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }
icon=$(property "$msi" ARPPRODUCTICON)
[ -n "$icon" ] || fail "the installer names no icon for its uninstall entry"
msiinfo extract "$msi" "Icon.$icon" >"$work/icon.ico" 2>/dev/null || fail "the icon $icon is not in the installer"
[ "$(od -An -tx1 -N4 "$work/icon.ico" | tr -d ' ')" = 00000100 ] || fail "the icon $icon is no .ico"
# The licence dialog's text is LICENSE, line for line, as RTF.
msiinfo export "$msi" Control | tr -d '\r' |
  awk -F'\t' '$1 == "LicenseDlg" && $3 == "ScrollableText" { print $10 }' >"$work/licence.rtf"
python3 - "$work/licence.rtf" >"$work/licence.txt" <<'EOF_PY'
import re, sys
text = open(sys.argv[1]).read().strip()
body = re.sub(r"^\{\\rtf1.*?\\fs16 ", "", text)[:-1]
body = body.replace("\\par ", "\n")
print(re.sub(r"\\([\\{}])", r"\1", body))
EOF_PY
cmp -s "$work/licence.txt" "$(dirname "$0")/../../LICENSE" ||
  fail "the installer's licence dialog does not show LICENSE: $(diff "$work/licence.txt" "$(dirname "$0")/../../LICENSE" | head -n 5)"
pass "the uninstall entry is 'Import Bank Statement' with its links and icon; the licence shown is LICENSE"

# No ledger: the bytes are what is compared, and what a user's runs leave in
# their data folder an uninstaller keeps, so it would stay after the removal.
options=(-q --force --no-ledger --acct-type CHECKING --currency AUD --acct-num 12345678 --branch 062000 --bid B1)
cp "$sample" "$drive_c/Temp/sample.qif"
"$linux_qif2tsw" "${options[@]}" "$sample" "$work/linux.tsw" || fail "the Linux qif2tsw failed"
wine 'C:\Program Files\qifimport\qif2tsw.exe' "${options[@]}" 'C:\Temp\sample.qif' \
  'C:\Temp\sample.tsw' >"$work/qif2tsw.log" 2>&1 ||
  fail "the installed qif2tsw.exe failed: $(cat "$work/qif2tsw.log")"
cmp -s "$work/linux.tsw" "$drive_c/Temp/sample.tsw" ||
  fail "the installed qif2tsw.exe writes other bytes than the Linux build"
pass "the installed qif2tsw.exe writes the Linux build's bytes"

# --- the registry ---------------------------------------------------------------

verb=$(reg_value "$classes\\qifimport.qif\\shell\\open\\command") || fail "qifimport.qif has no open verb"
[ "$verb" = '"C:\Program Files\qifimport\qifimport.exe" "%1"' ] || fail "the open verb is $verb"
reg_value "$classes\\.qif\\OpenWithProgids" qifimport.qif >/dev/null ||
  fail ".qif does not offer qifimport.qif under Open with"
[ "$(reg_value "$classes\\.qif")" = Other.QIF ] ||
  fail "the installer took .qif from the other program: it opens with $(reg_value "$classes\\.qif")"
! key_exists "$classes\\.tsw" || fail "the installer registered .tsw"
pass "Open with for .qif; the other program still opens .qif files; .tsw untouched"

# --- the Start menu ---------------------------------------------------------------

[ "$(shortcuts | grep -c .)" = 1 ] || fail "not one Start-menu shortcut: $(shortcuts)"
(cd "$work" && "$wine_run" start /unix "$(shortcuts)" >"$work/start.log" 2>&1) ||
  fail "the shortcut does not start: $(cat "$work/start.log")"
dialog=$(window '^Import Bank Statement$') || fail "the shortcut does not start the dialog"
program_runs || fail "the dialog is not the installed program's"
pass "the Start-menu shortcut starts the installed dialog"

# Help shows a topic of the olb.chm beside the program; without the file no
# help window opens.
sleep 1
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key alt+h
help=$(window '^Tallystone Help') || fail "Help opens no help window: olb.chm is not found"
close_window "$help"
gone '^Tallystone Help' || fail "the help window does not close"
pass "Help opens the installed olb.chm"
close_dialog "$dialog"

# --- the double-click -------------------------------------------------------------

# Wine's shell, unlike Windows', opens a file only with its type's default
# program and never offers the OpenWithProgids entries; choosing "Import Bank
# Statement" under "Open with" and "Always" makes it the default. The test
# does that choice itself, then puts the other program back.
folder='Wyciąg bankowy Łódź'
mkdir -p "$drive_c/Temp/$folder"
cp "$sample" "$drive_c/Temp/$folder/June.qif"
wine reg add "$classes\\.qif" /ve /d qifimport.qif /f >/dev/null
(cd "$work" && timeout 60 "$wine_run" start /unix "$drive_c/Temp/$folder/June.qif" \
  >"$work/start.log" 2>&1) || fail "wine start on the QIF file failed: $(cat "$work/start.log")"
dialog=$(window '^Import Bank Statement$') || fail "opening the QIF file does not start the dialog"
sleep 1
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key Tab # from OK to the QIF file
qif_field=$(field_text)
xdotool key Tab Tab # past Browse to the statement file
tsw_field=$(field_text)
[ "$qif_field" = "C:\\Temp\\$folder\\June.qif" ] || fail "the QIF file field holds '$qif_field'"
[ "$tsw_field" = "C:\\Temp\\$folder\\June.TSW" ] || fail "the statement file field holds '$tsw_field'"
pass "opening a QIF file starts the dialog with it and the statement beside it filled in"
close_dialog "$dialog"
wine reg add "$classes\\.qif" /ve /d Other.QIF /f >/dev/null

# --- the later version --------------------------------------------------------------

wine msiexec /i "$(winpath "$later_msi")" /qn || fail "msiexec /i of the later version failed"
check_installed "$later_stage" "$later_version"
[ "$(shortcuts | grep -c .)" = 1 ] || fail "after the upgrade, not one shortcut: $(shortcuts)"
verb=$(reg_value "$classes\\qifimport.qif\\shell\\open\\command") ||
  fail "after the upgrade, qifimport.qif has no open verb"
pass "the later version replaces the earlier: one uninstall entry, $later_version, its files"

# The earlier installer does not go back over the later version.
wine msiexec /i "$(winpath "$msi")" /qn >/dev/null 2>&1 || true
check_installed "$later_stage" "$later_version"
pass "the earlier installer leaves the later version as it is"

# --- removal -----------------------------------------------------------------------

# What the program remembers for its user, as it writes it (QSettings in the
# registry). The removal an upgrade makes keeps it: Windows gives that removal
# UPGRADINGPRODUCTCODE. (Wine's upgrade removes the earlier version without
# it, so the removal is made here as Windows makes it.)
settings='HKCU\Software\qifimport\qifimport'
wine reg add "$settings\\Folders" /v QIFDir /d 'C:\Temp' /f >/dev/null
upgrading=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')
wine msiexec /x "$(winpath "$later_msi")" /qn "UPGRADINGPRODUCTCODE=$upgrading" >/dev/null ||
  fail "msiexec /x as an upgrade makes it failed (status $?)"
wineserver -w # the registry is on disk now
[ ! -e "$installed" ] || fail "removal leaves $(cd "$installed" && find . | head -n 5)"
[ "$(reg_value "$settings\\Folders" QIFDir)" = 'C:\Temp' ] ||
  fail "the removal an upgrade makes took the folders the program remembers"
[ -z "$(shortcuts)" ] || fail "removal leaves the shortcut $(shortcuts)"
[ -z "$(uninstall_entries)" ] || fail "removal leaves the uninstall entry $(uninstall_entries)"
! key_exists "$classes\\qifimport.qif" || fail "removal leaves $classes\\qifimport.qif"
! key_exists "$classes\\.qif\\OpenWithProgids" || fail "removal leaves .qif's OpenWithProgids"
[ "$(reg_value "$classes\\.qif")" = Other.QIF ] || fail "removal changed .qif's program"
[ "$(wine reg query "$classes\\Other.QIF" /s | tr -d '\r')" = "$other_before" ] ||
  fail "removal changed the other program's registration"
patterns=(-e qifimport -e 'Import Bank Statement')
for code in $(codes); do patterns+=(-e "$code"); done
# Everything of the program's in the registry but its settings.
left=$(grep -ih "${patterns[@]}" "$WINEPREFIX"/*.reg | grep -v '^\[Software\\\\qifimport\(\\\\qifimport\(\\\\Folders\)\?\)\?\]' |
  head -n 5 || true)
[ -z "$left" ] || fail "removal leaves in the registry: $left"
[ "$(cached_installers)" = "$cached" ] ||
  fail "removal leaves an installer in C:\windows\Installer"
left=$(find "$drive_c" -iname '*qifimport*' -o -iname 'Import Bank Statement*' | head -n 5)
[ -z "$left" ] || fail "removal leaves $left"
pass "msiexec /x leaves no file, shortcut or registry key, the settings only in an upgrade;" \
  "the other program's .qif as it was"

# --- for one user, through the installer's dialogs ----------------------------------

# The package asks for no elevation itself (Word Count bit 3), and its
# registry entries go where the install's scope says (HKCR and HKMU, roots 0
# and -1), never to a fixed HKLM or HKCU.
words=$(msiinfo suminfo "$msi" | sed -nE 's/^Source: ([0-9]+).*/\1/p')
[ $((words & 8)) = 8 ] || fail "the installer says it needs an administrator (Word Count $words)"
roots=$(msiinfo export "$msi" Registry | tr -d '\r' | awk -F'\t' 'NR > 3 { print $2 }' | sort -u | tr '\n' ' ')
[ "$roots" = "-1 0 " ] || fail "the installer writes to fixed registry roots: $roots"

# The dialogs as a user goes through them: welcome, licence, "Only for me",
# the folder, install, finish. (Wine's msiexec installs in the machine's
# context for its administrator whatever MSIINSTALLPERUSER says, so what is
# checked is what the package decides: the folder, and that all of it goes.)
setup='^Import Bank Statement Setup$'
# Sends keys to the installer's dialog and waits for the next dialog.
next_dialog() {
  local before after _
  before=$(window "$setup") || fail "no installer dialog to press $* in"
  xdotool windowfocus --sync "$before" 2>/dev/null || true
  sleep 0.5
  xdotool key "$@"
  for _ in $(seq 1 300); do
    after=$(xdotool search --onlyvisible --name "$setup" 2>/dev/null | head -n1 || true)
    if [ -n "$after" ] && [ "$after" != "$before" ]; then return 0; fi
    sleep 0.1
  done
  fail "pressing $* in the installer leads nowhere"
}
per_user="$drive_c/users/$(id -un)/AppData/Local/Programs/qifimport"
(cd "$work" && "$wine_run" msiexec /i "$(winpath "$msi")" >"$work/setup.log" 2>&1) &
pid=$!
window "$setup" >/dev/null || fail "the installer shows no dialog"
next_dialog alt+n # welcome
next_dialog alt+n # the licence
xdotool key alt+m # for whom: only me
next_dialog alt+n
sleep 0.5
folder=$(field_text)
[ "$folder" = "C:\\users\\$(id -un)\\AppData\\Local\\Programs\\qifimport\\" ] ||
  fail "for one user, the folder dialog proposes '$folder'"
next_dialog alt+i # install: progress, then the last dialog, whose Finish ends it
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  id=$(xdotool search --onlyvisible --name "$setup" 2>/dev/null | head -n1 || true)
  if [ -n "$id" ]; then
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key alt+f
  fi
  sleep 1
done
wait "$pid" || fail "the installer ended with status $?"
pid=""
[ ! -e "$installed" ] || fail "the install for one user went into $installed"
listing "$stage" >"$work/expected"
listing "$per_user" >"$work/installed" 2>/dev/null || fail "nothing is installed in $per_user"
diff "$work/expected" "$work/installed" >"$work/diff" ||
  fail "the files for one user are not those of the stage: $(head -n 20 "$work/diff")"
[ "$(shortcuts | grep -c .)" = 1 ] || fail "for one user, not one shortcut: $(shortcuts)"
wine "$(winpath "$per_user/qif2tsw.exe")" --version >/dev/null 2>&1 ||
  fail "the qif2tsw.exe installed for one user does not run"
pass "the dialogs install for one user into LocalAppData\\Programs; no administrator asked for"

# A real removal takes the settings too, and finds the folder it went into.
wine msiexec /x "$(winpath "$msi")" /qn >/dev/null || fail "msiexec /x of the install for one user failed"
wineserver -w
[ ! -e "$per_user" ] || fail "removal leaves $(cd "$per_user" && find . | head -n 5)"
[ -z "$(uninstall_entries)" ] || fail "removal leaves the uninstall entry $(uninstall_entries)"
! key_exists 'HKCU\Software\qifimport' || fail "removal leaves the program's settings"
left=$(grep -ih "${patterns[@]}" "$WINEPREFIX"/*.reg | head -n 5 || true)
[ -z "$left" ] || fail "removal of the install for one user leaves in the registry: $left"
pass "msiexec /x removes the install for one user, and the program's settings"

echo "msi: $passed passed, 0 failed"
