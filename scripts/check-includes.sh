#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every file of the product includes only headers of its own layer or of a
# lower one: common < xmldoc < statement < csv < conversion < ledger < app and the
# tools. The tests, benchmarks and fuzzers may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    common) echo 0 ;; xmldoc) echo 1 ;; statement) echo 2 ;; csv) echo 3 ;; conversion) echo 4 ;;
    ledger) echo 5 ;; app | tools) echo 6 ;; *) echo "" ;;
  esac
}
status=0
while IFS= read -r file; do
  own=$(rank "${file%%/*}")
  [ -n "$own" ] || continue
  while IFS= read -r header; do
    layer=$(rank "${header%%/*}")
    # tools/ includes app/ of no tool; one tool includes no other's headers.
    if [ -z "$layer" ] || [ "$layer" -gt "$own" ] ||
      { [ "${header%%/*}" = app ] && [ "${file%%/*}" = tools ]; } ||
      { [ "${header%%/*}" = tools ] && [ "${header%/*}" != "${file%/*}" ]; }; then
      echo "$file includes $header, which is above its layer" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'common/*' 'xmldoc/*' 'statement/*' 'conversion/*' 'csv/*' 'ledger/*' 'app/*' 'tools/*' |
  grep -E '\.(h|cpp)$')
[ "$status" -eq 0 ] && echo "== includes: every file includes its own layer or a lower one"
exit "$status"
