#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets and runs each for a bounded time (default 60
# seconds), seeded from the test data. Fails on any finding; a crashing
# input is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh
. scripts/lib.sh
install_missing clang libclang-rt-14-dev
scripts/build.sh fuzz

out=build/fuzz
seeds=$out/seeds
rm -rf "$seeds" "$out/findings"
mkdir -p "$seeds/qif_conversion" "$seeds/account_list" "$seeds/xmldoc" "$seeds/standin_import" \
  "$seeds/csv" "$seeds/csv_profile" "$out/findings"
cp tests/data/corpus/*.qif samples/*.qif "$seeds/qif_conversion/"
cp fuzz/seeds/account_list/* "$seeds/account_list/"
cp fuzz/seeds/xmldoc/* "$seeds/xmldoc/"
cp tests/data/csv/*.csv "$seeds/csv/"
cp tests/data/csv/profiles/*.ini "$seeds/csv_profile/"
i=0
for qif in samples/*.qif; do
  i=$((i + 1))
  "$out/tools/qif2tsw/qif2tsw" -q --force --acct-num 12345678 --branch 062000 \
    "$qif" "$seeds/standin_import/sample$i.tsw"
done

status=0
for target in qif_conversion account_list xmldoc standin_import csv csv_profile; do
  corpus=$(mktemp -d)
  scratch=$(mktemp -d)
  echo "== fuzz_$target for ${seconds}s"
  if ! TMPDIR="$scratch" "$out/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2560 \
      -timeout=20 -print_final_stats=1 -artifact_prefix="$out/findings/$target-" \
      "$corpus" "$seeds/$target" 2>"$out/fuzz_$target.log"; then
    status=1
    tail -n 40 "$out/fuzz_$target.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$out/fuzz_$target.log" || true
  rm -rf "$corpus" "$scratch"
done
ls "$out/findings"
exit $status
