#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy (.clang-tidy) over the product's sources, tests and tools
# excepted, with the compile commands of the default build; then checks that
# every file includes only headers of its own layer or a lower one.
#
#     scripts/tidy.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
# Configuring is enough: the compile commands are written then.
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
if [ $# -eq 0 ]; then
  # Those of the Linux build: the Windows files need the MinGW headers, and
  # the Windows build compiles them with warnings as errors.
  mapfile -t files < <(git ls-files 'common/*.cpp' 'xmldoc/*.cpp' 'statement/*.cpp' \
    'conversion/*.cpp' 'csv/*.cpp' 'ledger/*.cpp' 'app/*.cpp' 'tools/*.cpp' |
    grep -Fx -f <(sed -n 's|.*"file": "'"$PWD"'/\(.*\)",*$|\1|p' build/default/compile_commands.json))
else
  files=("$@")
fi
echo "== clang-tidy (${#files[@]} files)"
# -Wno-unknown-warning-option: the compile commands carry GCC's own warnings.
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 4 clang-tidy -p build/default --quiet \
    --extra-arg=-Wno-unknown-warning-option 2>/dev/null
scripts/check-includes.sh
