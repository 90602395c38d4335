#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up on a fresh Debian 12 machine and starts the program.
# The stand-in for the accounting product is registered as the program for
# .tsw files, and its demo account list is written when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "qifimport is a desktop program: start it from a graphical session." >&2
  exit 1
fi
standin=build/default/tools/tallystone-standin/tallystone-standin
"$standin" --register
if [ ! -f "${TMPDIR:-/tmp}/olacclst.dat" ]; then
  "$standin" --write-account-list
fi
exec build/default/app/qifimport "$@"
