# Helpers the scripts and the end-to-end tests share; source it.

# install_missing PACKAGE...: installs, with apt-get, those of the Debian
# packages that are not installed yet (through sudo when not root). Waits
# for another apt-get that holds the lock rather than failing.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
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
