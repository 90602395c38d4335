#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole program for Windows with MinGW-w64, runs every test under
# Wine (Xvfb for the windows) and packs build/windows/qifimport-windows.zip
# and the installer build/windows/qifimport.msi.
#
# The libraries the Windows build needs (libxml2, utf8proc, googletest, Qt)
# come from Debian's source packages and are built once into a cache folder
# outside the clone (/var/cache/qifimport/windows for root, else below
# ~/.cache; QIFIMPORT_CACHE chooses another), named after their versions and
# the build options, so a later run on the same machine reuses them and a
# change of either rebuilds.
#
#   scripts/windows.sh           everything
#   scripts/windows.sh packages  only the Debian packages and source entries
#   scripts/windows.sh deps      only the libraries
#   scripts/windows.sh build     libraries and the program, no tests
#   scripts/windows.sh package   only the zip and the installer: neither the
#                                tests nor the Linux build they compare with
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
stage="${1:-all}"
case "$stage" in
  all | packages | deps | build | package) ;;
  *)
    echo "usage: scripts/windows.sh [packages|deps|build|package]" >&2
    exit 2
    ;;
esac
jobs="$(nproc)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
default_cache=/var/cache/qifimport
if [ "$(id -u)" -ne 0 ]; then
  default_cache="${XDG_CACHE_HOME:-$HOME/.cache}/qifimport"
fi
cache="${QIFIMPORT_CACHE:-$default_cache}/windows"

log() { echo "== $*"; }

# --- Debian packages ------------------------------------------------------

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
  xvfb xauth xdotool xclip x11-utils icewm dpkg-dev autoconf automake libtool cmake ninja-build
  pkg-config perl
  qt6-base-dev qt6-base-dev-tools googletest fp-utils fonts-wine wixl msitools osslsigncode
  librsvg2-bin python3
)
. scripts/lib.sh
sudo=$(root_prefix)
install_missing "${packages[@]}"

# --- source packages ------------------------------------------------------

# apt-get source needs deb-src entries. When there are none, the configured
# deb entries are repeated as deb-src, so the sources come from the same
# mirror as the packages.
have_deb_src() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
    grep -Eqis '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}
if ! have_deb_src; then
  log "adding deb-src entries for the configured mirror"
  tmp=$(mktemp)
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then
    $sudo install -m 644 "$tmp" /etc/apt/sources.list.d/qifimport-deb-src.list
  fi
  : >"$tmp"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Each stanza whose types include deb again, with the type deb-src.
    awk 'BEGIN { RS = ""; FS = "\n" }
         { out = ""; deb = 0
           for (i = 1; i <= NF; i++) {
             line = $i
             if (line ~ /^Types:/) {
               if (line ~ /[ \t]deb([ \t]|$)/) deb = 1
               line = "Types: deb-src"
             }
             out = out line "\n"
           }
           if (deb) printf "%s\n", out }' \
      "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then
    $sudo install -m 644 "$tmp" /etc/apt/sources.list.d/qifimport-deb-src.sources
  fi
  rm -f "$tmp"
  $sudo apt-get update -qq
fi

if [ "$stage" = packages ]; then
  exit 0
fi

# The version apt-get source would fetch, read from the .dsc's name.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null |
    sed -nE "s/^'[^']*\/$1_([^']*)\.dsc'.*/\1/p" | head -n1 |
    sed 's/%2[bB]/+/g; s/%7[eE]/~/g; s/%3[aA]/:/g'
}

# Unpacks a source package below $2 and prints the folder.
fetch_source() {
  local name=$1 dest=$2
  mkdir -p "$dest"
  (cd "$dest" && apt-get source -qq "$name" >/dev/null 2>&1) || {
    echo "apt-get source $name failed" >&2
    exit 1
  }
  find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n1
}

# A cache key: the versions and a hash of everything that shapes the build
# (the options, the steps, the toolchain file).
cache_key() {
  local versions=$1
  shift
  printf '%s\n' "$@" | cat - "$toolchain" | sha256sum | cut -c1-12 | sed "s/^/$versions-/"
}

# A failed build's first errors and its end (what is last is often only
# warnings from the other job); the log is kept as *.failed.log, so that a
# later run does not write over it.
build_failed() {
  local log=$1 what=$2
  cp "$log" "${log%.log}.failed.log"
  {
    grep -m 20 -E "error|FAILED" "$log" || true # none
    echo ...
    tail -n 30 "$log"
    echo "$what failed; the whole log is ${log%.log}.failed.log"
  } >&2
  exit 1
}

mkdir -p "$cache"
# One run at a time builds into the cache.
exec 9>"$cache/.lock"
flock 9

# --- libxml2, utf8proc and googletest: one prefix -------------------------

libxml2_version=$(source_version libxml2)
utf8proc_version=$(source_version utf8proc)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
[ -n "$libxml2_version" ] && [ -n "$utf8proc_version" ] || {
  echo "cannot find the source packages libxml2 and utf8proc" >&2
  exit 1
}
libxml2_options=(--host=x86_64-w64-mingw32 --enable-static --disable-shared --without-python
  --without-lzma --without-zlib --without-iconv --without-http --without-ftp --without-threads)
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release)

build_deps() {
  local work src
  work=$(mktemp -d "$cache/work.XXXXXX")
  rm -rf "$deps"
  mkdir -p "$deps"
  log "libxml2 $libxml2_version, utf8proc $utf8proc_version and googletest $gtest_version" \
    "for Windows (log in $cache/deps-build.log)"
  # One chain: errexit does not reach into a list that ends in "||".
  {
    src=$(fetch_source libxml2 "$work") &&
      # Debian's patches touch the autotools input, so it is made again first.
      (cd "$src" && autoreconf -fi &&
        CC=x86_64-w64-mingw32-gcc-posix ./configure --prefix="$deps" "${libxml2_options[@]}" &&
        make -j"$jobs" && make install) &&
      src=$(fetch_source utf8proc "$work") &&
      cmake -S "$src" -B "$work/utf8proc-build" "${cmake_cross[@]}" \
        -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF &&
      cmake --build "$work/utf8proc-build" -j "$jobs" &&
      cmake --install "$work/utf8proc-build" &&
      cmake -S /usr/src/googletest -B "$work/gtest-build" "${cmake_cross[@]}" \
        -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF &&
      cmake --build "$work/gtest-build" -j "$jobs" &&
      cmake --install "$work/gtest-build"
  } >"$cache/deps-build.log" 2>&1 || {
    build_failed "$cache/deps-build.log" "building the libraries"
  }
  rm -rf "$work"
  touch "$deps/.complete"
}
deps="$cache/deps-$(cache_key \
  "libxml2_${libxml2_version}-utf8proc_${utf8proc_version}-gtest_${gtest_version}" \
  "${libxml2_options[*]}" "$(declare -f build_deps)")"

# --- Qt -------------------------------------------------------------------

qt_version=$(source_version qt6-base)
[ -n "$qt_version" ] || {
  echo "cannot find the source package qt6-base" >&2
  exit 1
}
host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
# Only what the program and its tests use; the rest is bundled or left out.
qt_options=(
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  # Precompiled headers take a quarter off the compile time (Core 227 -> 179 s,
  # Gui 419 -> 302 s on two cores).
  -DBUILD_WITH_PCH=ON
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_tabletevent=OFF -DFEATURE_freetype=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
)
build_qt() {
  local work src
  work=$(mktemp -d "$cache/work.XXXXXX")
  rm -rf "$qt"
  log "Qt $qt_version for Windows (a quarter of an hour on two idle cores;" \
    "log in $cache/qt-build.log)"
  src=$(fetch_source qt6-base "$work")
  {
    cmake -S "$src" -B "$work/build" "${cmake_cross[@]}" -DCMAKE_INSTALL_PREFIX="$qt" \
      "${qt_options[@]}" &&
      cmake --build "$work/build" -j "$jobs" &&
      cmake --install "$work/build"
  } >"$cache/qt-build.log" 2>&1 || {
    build_failed "$cache/qt-build.log" "the Qt build"
  }
  rm -rf "$work"
  touch "$qt/.complete"
}
qt="$cache/qt-$(cache_key "qt6-base_${qt_version}-host_${host_qt_version}" "${qt_options[*]}" \
  "$(declare -f build_qt)")"

# Qt takes longest: it builds in the background, in a process group of its
# own that goes when this script fails, while the rest goes on.
qt_pid=""
trap 'if [ -n "$qt_pid" ]; then kill -- -"$qt_pid" 2>/dev/null || true; fi' EXIT
if [ ! -f "$qt/.complete" ]; then
  set -m
  build_qt &
  qt_pid=$!
  set +m
fi
if [ ! -f "$deps/.complete" ]; then
  build_deps
fi
if [ "$stage" != deps ] && [ "$stage" != package ]; then
  # The Windows build's statements are compared with the Linux build's.
  log "the Linux build to compare with"
  scripts/setup.sh
  scripts/build.sh default
fi
if [ -n "$qt_pid" ]; then
  log "waiting for the Qt build"
  wait "$qt_pid"
  qt_pid=""
fi
# Builds for other versions or options are not needed any more.
for old in "$cache"/deps-* "$cache"/qt-* "$cache"/work.*; do
  if [ -d "$old" ] && [ "$old" != "$deps" ] && [ "$old" != "$qt" ]; then
    rm -rf "$old"
  fi
done
flock -u 9
if [ "$stage" = deps ]; then
  exit 0
fi

# --- the program ----------------------------------------------------------

build=build/windows
prefixes="$qt;$deps"
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
  [ "$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$prefixes" ]; then
  fresh=(--fresh)  # the libraries moved: nothing found before holds
fi
log "building for Windows"
cmake --preset windows "${fresh[@]}" -DCMAKE_PREFIX_PATH="$prefixes" >/dev/null
msi="$build/qifimport.msi"
# The installer is made again each run: the one there may be signed by an
# earlier run, or unsigned when this one signs.
rm -f "$msi" "$msi.signed"
if [ "$stage" = package ]; then
  cmake --build --preset windows -j "$jobs" --target windows_zip windows_msi
else
  cmake --build --preset windows -j "$jobs"
  cmake --build --preset windows --target windows_zip >/dev/null
fi

# The installer is signed only when a certificate is given: a PKCS#12 file in
# QIFIMPORT_SIGN_PKCS12, its password (if any) in the file named by
# QIFIMPORT_SIGN_PASSWORD_FILE, and a time-stamping server in
# QIFIMPORT_SIGN_TIMESTAMP_URL if the signature is to outlive the
# certificate. Otherwise it stays unsigned, as the README says.
if [ -n "${QIFIMPORT_SIGN_PKCS12:-}" ]; then
  log "signing $msi"
  sign=(osslsigncode sign -pkcs12 "$QIFIMPORT_SIGN_PKCS12" -h sha256 -n qifimport)
  if [ -n "${QIFIMPORT_SIGN_PASSWORD_FILE:-}" ]; then
    sign+=(-readpass "$QIFIMPORT_SIGN_PASSWORD_FILE")
  fi
  if [ -n "${QIFIMPORT_SIGN_TIMESTAMP_URL:-}" ]; then
    sign+=(-ts "$QIFIMPORT_SIGN_TIMESTAMP_URL")
  fi
  "${sign[@]}" -in "$msi" -out "$msi.signed" >/dev/null
  mv "$msi.signed" "$msi"
fi
echo "$build/qifimport-windows.zip: $(du -k "$build/qifimport-windows.zip" | cut -f1) KiB"
echo "$msi: $(du -k "$msi" | cut -f1) KiB"
if [ "$stage" = build ] || [ "$stage" = package ]; then
  exit 0
fi

log "testing under Wine"
# On a screen of its own, with a window manager as on a desktop: without one,
# Wine waits a second for each window it hides or destroys to be confirmed
# withdrawn, which only a window manager does (the dialog tests spent most of
# their time waiting; the whole run took three times as long).
xvfb=""
wm=""
trap '[ -z "$wm" ] || kill "$wm" 2>/dev/null; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null' EXIT
start_xvfb "$build" || {
  echo "Xvfb did not start" >&2
  exit 1
}
start_window_manager "$build/icewm.log" || {
  cat "$build/icewm.log" >&2
  echo "the window manager did not start" >&2
  exit 1
}
# A test that fails is run once more: now and then Wine itself fails to start
# a program (it exits at once, before the program has printed anything). The
# log still shows the first failure, and the Linux and sanitizer runs of the
# same tests get no second try.
ctest --preset windows -j "$jobs" --repeat until-pass:2
