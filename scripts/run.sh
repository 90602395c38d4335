#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "qifimport is a desktop program: start it from a graphical session." >&2
  exit 1
fi
exec build/default/app/qifimport "$@"
