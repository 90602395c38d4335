#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
exec build/default/bench/xmldoc_bench "$@"
