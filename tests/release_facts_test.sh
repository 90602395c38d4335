#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The version is set in one place, project() in CMakeLists.txt. Everything
# else that names it must say the same: both programs' --version, the Debian
# changelog, the AppStream release, CHANGELOG.md and, for the Windows build,
# the installer. The licence is named the same way everywhere, and the
# Windows stage and installer hold the licence and the third-party notices.
#
#     release_facts_test.sh SOURCE-DIR EMULATOR|- QIF2TSW QIFIMPORT [MSI STAGE]
set -uo pipefail

source_dir=$1
emulator=$2
qif2tsw=$3
qifimport=$4
msi=${5:-}
stage=${6:-}
[ "$emulator" = - ] && emulator=""

passed=0
failed=0
check() {
  local what=$1 got=$2 expected=$3
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "release: $what is '$got', not '$expected'" >&2
  fi
}

version=$(sed -nE 's/^project\(qifimport VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' \
  "$source_dir/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "release: no project(qifimport VERSION X.Y.Z ...) in CMakeLists.txt" >&2
  exit 1
fi

# The upstream part of the newest Debian entry: qifimport (0.1.0-1) ...
check "debian/changelog's newest version" \
  "$(sed -nE '1s/^qifimport \(([^)-]+)(-[^)]*)?\).*/\1/p' "$source_dir/debian/changelog")" "$version"
metainfo=$source_dir/desktop/org.example.qifimport.metainfo.xml
check "the AppStream data's newest release" \
  "$(grep -m1 -oE '<release version="[^"]+"' "$metainfo" | sed -E 's/.*"(.*)"/\1/')" "$version"
check "CHANGELOG.md's newest version" \
  "$(grep -m1 -E '^## [0-9]' "$source_dir/CHANGELOG.md" | sed -E 's/^## ([^ ]+).*/\1/')" "$version"

for program in "$qif2tsw" "$qifimport"; do
  name=$(basename "$program" .exe)
  out=$($emulator "$program" --version 2>/dev/null | tr -d '\r')
  check "$name --version's first line" "$(head -n1 <<<"$out")" "$name $version"
  check "the licence $name --version names" "$(grep -c 'GPL-3.0-or-later' <<<"$out")" 1
done

check "the AppStream project licence" \
  "$(sed -nE 's/.*<project_license>(.*)<\/project_license>.*/\1/p' "$metainfo")" GPL-3.0-or-later
check "the licence of debian/copyright's Files: *" \
  "$(sed -n '/^Files: \*$/,/^$/s/^License: //p' "$source_dir/debian/copyright")" GPL-3.0+
check "LICENSE's title" "$(sed -n '1p;2p' "$source_dir/LICENSE" | tr -s ' ' | sed 's/^ //')" \
  "GNU GENERAL PUBLIC LICENSE
Version 3, 29 June 2007"

if [ -n "$msi" ]; then
  check "the installer's ProductVersion" \
    "$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')" "$version"
  files=$(msiinfo export "$msi" File | tr -d '\r' | cut -f3 | sed 's/.*|//')
  for file in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    check "$file in the installer" "$(grep -cx "$file" <<<"$files")" 1
  done
  for pair in LICENSE:LICENSE.txt THIRD-PARTY-NOTICES:THIRD-PARTY-NOTICES.txt; do
    staged=$stage/${pair#*:}
    check "${pair#*:} in the stage, with CR LF line ends" \
      "$(sed 's/$/\r/' "$source_dir/${pair%%:*}" | cmp -s - "$staged" && echo same)" same
  done
fi

echo "release: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
