#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long the dialog takes from its start to a window on the screen, with
# the stand-in's account list read: medians of ROUNDS starts on an Xvfb
# display (no window manager). Not a test: the machine's load moves it.
#
#     bench/dialog_start.sh [ROUNDS]     (default 9; the default build's programs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
rounds=${1:-9}
qifimport=$root/build/default/app/qifimport
standin=$root/build/default/tools/tallystone-standin/tallystone-standin

work=$(mktemp -d)
xvfb=""
cleanup() {
  pkill -f -- "$work" 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/config" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
"$standin" --write-account-list

times=()
while [ "${#times[@]}" -lt "$rounds" ]; do
  start=$(date +%s%N)
  "$qifimport" >"$work/qifimport.log" 2>&1 &
  pid=$!
  shown=yes
  until xdotool search --onlyvisible --name "^Import Bank Statement$" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      # A display that refused the connection (see start_gui) costs a round.
      grep -q "could not connect to display" "$work/qifimport.log" || {
        cat "$work/qifimport.log" >&2
        exit 1
      }
      shown=no
      break
    fi
    sleep 0.002
  done
  if [ "$shown" = yes ]; then
    times+=($((($(date +%s%N) - start) / 1000000)))
    kill "$pid"
  fi
  wait "$pid" 2>/dev/null || true
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "dialog start to its window, ms: $(echo $sorted); median $(echo "$sorted" | sed -n "$(((rounds + 1) / 2))p")"
