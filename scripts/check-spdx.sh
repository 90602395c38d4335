#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project's own names its licence in an SPDX line
# among its first three lines. Test data and the shared benchmark floor
# (bench/floor.c) are others' and keep their own.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "$file has no SPDX line" >&2
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h' '*.sh' '*.cmake' '*CMakeLists.txt' .ci/run |
  grep -v '^tests/data/')
[ "$status" -eq 0 ] && echo "== licence: every source file has its SPDX line"
exit "$status"
