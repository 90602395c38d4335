#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project's own names its licence in an SPDX line
# among its first three lines. Test data and the shared benchmark floor
# (bench/floor.c) are others' and keep their own. The MinGW toolchain file
# goes without: its bytes key the cache of the Windows libraries (an hour's
# build), which a comment must not throw away; debian/copyright covers it.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "$file has no SPDX line" >&2
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt' .ci/run |
  grep -v -e '^tests/data/' -e '^cmake/mingw-w64-x86_64.cmake$')
[ "$status" -eq 0 ] && echo "== licence: every source file has its SPDX line"
exit "$status"
