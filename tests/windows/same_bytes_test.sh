#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qif2tsw.exe under Wine and the Linux build's qif2tsw convert the same QIF
# files: the project's corpus, the shared corpus beside the clone when it is
# there, the samples, the files the property test generates and one payee
# for each of a list of characters that are hard to write in Windows-1252.
# Both must reach the same outcome for every file and write the same bytes.
#
#     same_bytes_test.sh WINE-RUN QIF2TSW.EXE LINUX-BUILD-DIR SOURCE-DIR
set -euo pipefail

wine_run=$1
exe=$2
linux=$3
source=$4

linux_qif2tsw=$linux/tools/qif2tsw/qif2tsw
property_test=$linux/tests/conversion/conversion_test
for program in "$linux_qif2tsw" "$property_test"; do
  if [ ! -x "$program" ]; then
    echo "same bytes: no Linux build to compare with ($program); scripts/build.sh default makes one"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/linux" "$work/windows"

for f in "$source"/tests/data/corpus/*.qif; do cp "$f" "$work/in/corpus-$(basename "$f")"; done
if [ -d "$source/../shared/corpus" ]; then
  for f in "$source"/../shared/corpus/*.qif; do cp "$f" "$work/in/shared-$(basename "$f")"; done
fi
for f in "$source"/samples/*.qif; do cp "$f" "$work/in/sample-$(basename "$f")"; done
cp "$source/tests/data/characters.qif" "$work/in/characters.qif"
QIFIMPORT_PROPERTY_FILES="$work/in" "$property_test" --gtest_filter='Property.*' >/dev/null

account=(-q --force --no-ledger --acct-type CHECKING --currency AUD --acct-num 12345678 --branch 062000 --bid B1)
names=()
declare -A file_of profile_of
for f in "$work"/in/*.qif; do
  name=$(basename "$f" .qif)
  names+=("$name")
  file_of[$name]=$name.qif
done
# The CSV files, each with its profile: the corpus's own where it has one,
# else the one the Linux program guesses; both programs read with it.
for f in "$source"/tests/data/csv/*.csv "$source"/samples/*.csv; do
  name=csv-$(basename "$f" .csv)
  cp "$f" "$work/in/$name.csv"
  own="$source/tests/data/csv/profiles/$(basename "$f" .csv).ini"
  if [ -f "$own" ]; then
    cp "$own" "$work/in/$name.ini"
  else
    "$linux_qif2tsw" --csv-guess "$work/in/$name.csv" >"$work/in/$name.ini"
  fi
  names+=("$name")
  file_of[$name]=$name.csv
  profile_of[$name]=$name.ini
done

# Linux, one process a file.
for name in "${names[@]}"; do
  status=0
  extra=()
  if [ -n "${profile_of[$name]:-}" ]; then
    extra=(--date-order day-first --csv-profile "$work/in/${profile_of[$name]}")
  fi
  "$linux_qif2tsw" "${account[@]}" "${extra[@]}" "$work/in/${file_of[$name]}" \
    "$work/linux/$name.tsw" 2>/dev/null || status=$?
  echo "$name $status" >>"$work/linux/status"
done

# Windows: batch files, so that Wine starts once for each; one a processor.
windows_exe=$("$wine_run" winepath -w "$exe" | tr -d '\r')
batches=$(nproc)
for ((b = 0; b < batches; b++)); do
  {
    echo "@echo off"
    for ((i = b; i < ${#names[@]}; i += batches)); do
      name=${names[$i]}
      extra=""
      if [ -n "${profile_of[$name]:-}" ]; then
        extra="--date-order day-first --csv-profile in\\${profile_of[$name]}"
      fi
      echo "\"$windows_exe\" ${account[*]} $extra in\\${file_of[$name]} windows\\$name.tsw 2>NUL"
      # The redirection first: "1>>" would redirect the standard output.
      echo ">>windows\\status-$b echo $name %ERRORLEVEL%"
    done
  } | sed 's/$/\r/' >"$work/convert-$b.bat"
  (cd "$work" && "$wine_run" cmd /c "convert-$b.bat" >/dev/null 2>&1 || true) &
done
wait
cat "$work"/windows/status-* 2>/dev/null | tr -d '\r' >"$work/windows/status.txt" || true

# The body is one line; a tag a line makes a difference readable.
readable() { tr '<' '\n' <"$1" | iconv -c -f WINDOWS-1252 -t UTF-8; }

same=0
differ=0
converted=0
for name in "${names[@]}"; do
  linux_status=$(grep -m1 "^$name " "$work/linux/status" | cut -d' ' -f2)
  windows_status=$(grep -m1 "^$name " "$work/windows/status.txt" | cut -d' ' -f2 || true)
  if [ "$linux_status" != "$windows_status" ]; then
    echo "differs: $name: exit status $linux_status on Linux, ${windows_status:-none} on Windows"
    differ=$((differ + 1))
  elif [ "$linux_status" = 0 ] && ! cmp -s "$work/linux/$name.tsw" "$work/windows/$name.tsw"; then
    echo "differs: ${file_of[$name]} (< Linux, > Windows):"
    diff <(readable "$work/linux/$name.tsw") <(readable "$work/windows/$name.tsw") |
      grep '^[<>]' | head -n 10 | sed 's/^/    /' || true
    differ=$((differ + 1))
  else
    same=$((same + 1))
    [ "$linux_status" = 0 ] && converted=$((converted + 1))
  fi
done
echo "same bytes: ${#names[@]} files, $same alike ($converted converted), $differ differ"
# Alike because both refused every file would prove nothing. (Files without
# transactions are refused, not written as empty statements: 190 of the
# QIF files convert, and 25 of the CSV files.)
[ "$differ" -eq 0 ] && [ "$converted" -ge 180 ]
