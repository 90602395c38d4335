# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers the scripts and the end-to-end tests share; source it.

# install_missing PACKAGE...: installs, with apt-get, those of the Debian
# packages that are not installed yet (through sudo when not root). Waits
# for another apt-get that holds the lock rather than failing.
install_missing() {
  local missing=() p sudo
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  sudo=$(root_prefix)
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

# wait_for_window NAME [TENTHS]: prints the id of the first visible window
# whose name matches NAME (an extended regular expression), once there is
# one; fails after TENTHS tenths of a second (15 s unless given).
wait_for_window() {
  local id="" i
  for ((i = 0; i < ${2:-150}; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# start_gui LOG NAME COMMAND...: starts COMMAND in the background, its output
# in LOG and its process id in pid, and sets gui_window to the id of its first
# visible window whose name matches NAME; fails when none comes in 15 s. A
# program that could not connect to the display (an X server on a loaded
# machine now and then refuses one) is started again, three times at most.
start_gui() {
  local log=$1 name=$2 try i id
  shift 2
  gui_window=""
  for try in 1 2 3; do
    "$@" >"$log" 2>&1 &
    pid=$!
    for ((i = 0; i < 150; i++)); do
      id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
      if [ -n "$id" ]; then
        gui_window=$id
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null || ! grep -q "could not connect to display" "$log"; then
      return 1
    fi
    echo "start_gui: try $try of $1 could not connect to the display" >&2
  done
  return 1
}

# start_window_manager LOG: starts icewm on $DISPLAY in the background, its
# output in LOG and its process id in wm (the caller kills it), and returns
# once it manages the screen; fails when it has not within 10 s.
start_window_manager() {
  local _
  icewm >"$1" 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# root_prefix: prints "sudo" when not root, else nothing; for "$(root_prefix)
# command" where a command needs root.
root_prefix() {
  [ "$(id -u)" -eq 0 ] || echo sudo
}

# start_xvfb FOLDER: starts an X server on a free display, exports DISPLAY
# and sets xvfb to its process id (the caller kills it); the display number
# goes to FOLDER/display. The number is drawn at random far above :0, where
# desktops and other runs on this machine sit, and the server counts as
# started only once a client can talk to it. The server never resets: by
# default it does when its last client leaves, which the check's own client
# is, and a client that connects during the reset is turned away ("Can't open
# display", about one start in forty). Fails after 20 tries.
start_xvfb() {
  local _ n
  for _ in $(seq 1 20); do
    n=$((RANDOM % 9000 + 1000))
    [ -e "/tmp/.X$n-lock" ] && continue
    : >"$1/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$1/display" 2>/dev/null &
    xvfb=$!
    if xvfb_answers "$1/display" "$n"; then
      DISPLAY=":$n"
      export DISPLAY
      return 0
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  return 1
}

# xvfb_answers FILE N: waits up to 10 s for the server started for display N
# to write N to FILE and, where xdotool is at hand, to answer a client.
xvfb_answers() {
  local _
  for _ in $(seq 1 100); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    if [ "$(head -n1 "$1")" = "$2" ]; then
      command -v xdotool >/dev/null || return 0
      DISPLAY=":$2" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    fi
    sleep 0.1
  done
  return 1
}

# logged LOG LINES COMMAND...: runs COMMAND with its output in LOG; when it
# fails, shows the last LINES lines of LOG on standard error and fails with
# its status.
logged() {
  local log=$1 lines=$2 status=0
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n "$lines" "$log" >&2
  fi
  return "$status"
}

# build_debs SOURCE LOG: installs the build dependencies of the unpacked
# source SOURCE (an absolute path) and builds its binary packages with
# dpkg-buildpackage -us -uc -b; they land beside SOURCE, the build's output
# in LOG. DEB_BUILD_OPTIONS may ask for the tests; by default they are
# skipped (nocheck), and the build runs on two jobs unless it says otherwise.
build_debs() {
  local src=$1 log=$2 options profiles=() as_root=()
  options=${DEB_BUILD_OPTIONS:-nocheck}
  case " $options " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
  case " $options " in *" parallel="*) ;; *) options="$options parallel=2" ;; esac
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  logged "$log.build-dep" 20 "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get build-dep -y -qq -o DPkg::Lock::Timeout=600 "${profiles[@]}" "$src" || return
  # shellcheck disable=SC2016 # the inner shell's own arguments
  logged "$log" 40 \
    env DEB_BUILD_OPTIONS="$options" sh -c 'cd "$1" && shift && exec dpkg-buildpackage "$@"' sh \
    "$src" -us -uc -b "${profiles[@]}"
}
