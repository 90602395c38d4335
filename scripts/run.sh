#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts the program.
# With no arguments it converts the bank sample into /tmp/bank-cheque.tsw.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
if [ $# -eq 0 ]; then
  set -- --force samples/bank-cheque.qif "${TMPDIR:-/tmp}/bank-cheque.tsw"
fi
exec build/default/tools/qif2tsw/qif2tsw "$@"
