#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The helpers that lay out the stage and list it for the installer, without
# Wine:
#
# - windows-stage.cmake takes a program's DLLs from the runtime folder by
#   following imports (and nothing the programs do not load), every DLL of a
#   plugin folder, the other files with CR LF text; it removes what is not
#   wanted any more and touches its stamp only when something changed;
# - windows-msi-files.cmake lists every file of a stage, whatever its name
#   (blanks, "&", names alike once made identifiers, long names, folders in
#   folders), so that the installer wixl makes holds exactly the stage.
#
#     packaging_test.sh CMAKE SOURCE-DIR BIN-DIR STRIP OBJDUMP WIXL
set -euo pipefail

cmake=$1
source=$(realpath "$2")
bin=$(realpath "$3")
strip=$4
objdump=$5
wixl=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() { # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "packaging: FAILED: $what" >&2
    failed=$((failed + 1))
  fi
}
files_of() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }

# --- the stage ------------------------------------------------------------------

printf 'first line\nsecond line\r\nthird\n' >"$work/notes.txt"
stage() { # PROGRAMS PLUGIN_FOLDERS
  cat >"$work/config.cmake" <<EOF
set(BIN [[$bin]])
set(STAGE [[$work/stage]])
set(STAMP [[$work/stage.stamp]])
set(PROGRAMS $1)
set(PLUGIN_FOLDERS $2)
set(FILES [[$work/notes.txt]] README.txt)
set(STRIP [[$strip]])
set(OBJDUMP [[$objdump]])
EOF
  "$cmake" -DCONFIG="$work/config.cmake" -P "$source/cmake/windows-stage.cmake"
}
stamp_time() { stat -c %Y.%y "$work/stage.stamp"; }

# Each row: programs, plugin folders, the files the stage must hold. The
# style plugin alone needs libgcc_s_seh-1.dll and libwinpthread-1.dll only
# through libstdc++-6.dll: the imports' imports come along too.
rows=(
  "qif2tsw.exe||README.txt libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll qif2tsw.exe"
  "qifimport.exe|platforms|Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll README.txt libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll qifimport.exe"
  "|styles|Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll README.txt libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll styles/qwindowsvistastyle.dll"
  "qif2tsw.exe qifimport.exe|platforms styles|Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll README.txt libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll qif2tsw.exe qifimport.exe styles/qwindowsvistastyle.dll"
)
for row in "${rows[@]}"; do
  IFS='|' read -r programs plugins expected <<<"$row"
  rm -rf "$work/stage" "$work/stage.stamp"
  stage "$programs" "$plugins"
  check "the stage of '$programs' + '$plugins' holds $expected, not $(files_of "$work/stage")" \
    test "$(files_of "$work/stage")" = "$expected "
done

# Text files get CR LF and nothing else; binaries are stripped copies.
check "README.txt has CR LF line ends" \
  test "$(od -An -c "$work/stage/README.txt" | tr -d ' \n')" = 'firstline\r\nsecondline\r\nthird\r\n'
check "the stage's qifimport.exe is stripped" \
  test "$(stat -c %s "$work/stage/qifimport.exe")" -lt "$(stat -c %s "$bin/qifimport.exe")"

# Again with nothing changed: the same bytes, the stamp as it was.
before=$(stamp_time)
(cd "$work/stage" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/sums"
sleep 1
stage "qif2tsw.exe qifimport.exe" "platforms styles"
check "an unchanged stage keeps its stamp" test "$(stamp_time)" = "$before"
check "an unchanged stage keeps its bytes" \
  bash -c "cd '$work/stage' && sha256sum --quiet -c '$work/sums'"

# What is not wanted any more goes, with its folder, and the stamp moves.
mkdir -p "$work/stage/old/deeper"
touch "$work/stage/stale.dll" "$work/stage/old/deeper/gone.txt"
stage "qif2tsw.exe qifimport.exe" "platforms styles"
check "files not wanted any more are removed" \
  test ! -e "$work/stage/stale.dll" -a ! -e "$work/stage/old"
check "a removal touches the stamp" test "$(stamp_time)" != "$before"

# A changed file is copied again and touches the stamp.
before=$(stamp_time)
sleep 1
printf 'new text\n' >"$work/notes.txt"
stage "qif2tsw.exe qifimport.exe" "platforms styles"
check "a changed file is staged again" grep -q 'new text' "$work/stage/README.txt"
check "a changed file touches the stamp" test "$(stamp_time)" != "$before"

# --- the installer's file list --------------------------------------------------

long=$(printf 'n%.0s' $(seq 1 80)).dll
names=("qifimport.exe" "a b.txt" "a&b.txt" "a-b.txt" "a_b.txt" "sub/deep/x.dll" "sub/y.txt"
  "only/folders/inside/z.txt" "$long" "Sub Dir/$long")
mkdir -p "$work/msi-stage"
for name in "${names[@]}"; do
  mkdir -p "$(dirname "$work/msi-stage/$name")"
  printf '%s\n' "$name" >"$work/msi-stage/$name"
done
"$cmake" -DSTAGE="$work/msi-stage" -DOUTPUT="$work/files.wxs" -DEXCLUDE=qifimport.exe \
  -P "$source/cmake/windows-msi-files.cmake"
too_long=$(grep -oE 'Id="[^"]*"' "$work/files.wxs" | awk 'length($0) > 72 + 5' | head -n 1)
check "identifiers are at most 72 characters: $too_long" test -z "$too_long"
check "the list leaves out the excluded qifimport.exe" \
  bash -c "! grep -q 'Source=\"qifimport.exe\"' '$work/files.wxs'"
printf '\0\0\1\0' >"$work/icon.ico"
make_msi() {
  (cd "$work/msi-stage" && "$wixl" -a x64 -D Version=1.2.3 \
    -D ProductCode=00000000-0000-0000-0000-000000000001 -D Publisher=Test -D Icon=../icon.ico \
    -o "$work/test.msi" \
    "$source/packaging/windows/qifimport.wxs" "$work/files.wxs") >"$work/wixl.log" 2>&1
}
check "wixl makes an installer of the list (unique identifiers): $(make_msi || cat "$work/wixl.log")" \
  test -f "$work/test.msi"
mkdir -p "$work/extracted"
[ ! -f "$work/test.msi" ] || msiextract -C "$work/extracted" "$work/test.msi" >/dev/null
check "the installer holds exactly the stage's files: $(files_of "$work/extracted/qifimport")" \
  test "$(files_of "$work/extracted/qifimport")" = "$(files_of "$work/msi-stage")"
check "each file is installed with its own content" \
  bash -c "diff -r '$work/msi-stage' '$work/extracted/qifimport' >/dev/null"

# --- what msi-finish.py adds to what wixl made ---------------------------------------

finish() { python3 "$source/packaging/windows/msi-finish.py" "$@" >"$work/finish.log" 2>&1; }
table() { msiinfo export "$work/test.msi" "$1" 2>/dev/null | tr -d '\r' | tail -n +4; }
check "wixl writes HKMU as a root Windows Installer does not know (4)" \
  bash -c "msiinfo export '$work/test.msi' Registry | cut -f2 | grep -qx 4"
check "msi-finish.py finishes the installer: $(finish "$work/test.msi" "$source/LICENSE" ||
  cat "$work/finish.log")" test "$(table Dialog | cut -f1 | sort | tr '\n' ' ')" = \
  "CancelDlg ExitDlg FatalErrorDlg FolderDlg LicenseDlg MaintenanceDlg ProgressDlg ScopeDlg UserExitDlg WelcomeDlg "
check "the dialogs are in the UI sequence, first welcome, then progress" \
  test "$(table InstallUISequence | awk -F'\t' '$1 ~ /Dlg$/ && $3 > 0 { print $3, $1 }' | sort -n |
    cut -d' ' -f2 | tr '\n' ' ')" = "WelcomeDlg MaintenanceDlg ProgressDlg "
check "every dialog's controls follow one another round to the first (the tab order)" \
  test -z "$(table Control | awk -F'\t' '$11 != "" { next_[$1 "/" $2] = $1 "/" $11 }
    END { for (c in next_) { n = next_[c]; for (i = 0; i < 50 && n != c; i++) n = next_[n]
      if (n != c) print c } }')"
check "HKMU becomes -1, the root that follows the install's scope" \
  test "$(table Registry | cut -f2 | sort -u | tr '\n' ' ')" = "-1 0 "
check "the standard actions stay as wixl placed them" \
  test "$(table InstallExecuteSequence | awk -F'\t' '$1 == "RemoveExistingProducts" { print $3 }')" = 1401
check "an installer finished already is refused" bash -c "! python3 '$source/packaging/windows/msi-finish.py' '$work/test.msi' '$source/LICENSE' 2>/dev/null"
printf 'Licence\twith a tab\n' >"$work/tab-licence"
printf 'Licence \xc3\xa9\n' >"$work/utf8-licence"
for licence in tab-licence utf8-licence; do
  make_msi
  check "a licence not in plain ASCII ($licence) is refused, the installer left as wixl made it" \
    bash -c "! python3 '$source/packaging/windows/msi-finish.py' '$work/test.msi' '$work/$licence' 2>/dev/null &&
      ! msiinfo tables '$work/test.msi' | grep -qx Dialog"
done

# A second run with the same stage leaves the list as it was (nothing to make again).
touch -d '2000-01-01' "$work/files.wxs"
"$cmake" -DSTAGE="$work/msi-stage" -DOUTPUT="$work/files.wxs" -DEXCLUDE=qifimport.exe \
  -P "$source/cmake/windows-msi-files.cmake"
check "an unchanged list is not written again" \
  test "$(stat -c %Y "$work/files.wxs")" = "$(date -d 2000-01-01 +%s)"

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
