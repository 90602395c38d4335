#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages and proves them on a clean system:
#   1. dpkg-buildpackage -us -uc -b, then lintian, desktop-file-validate and
#      appstreamcli on what the packages hold;
#   2. a fresh Debian 12 root (debootstrap) where apt-get installs both
#      packages and pulls their dependencies;
#   3. qif2tsw --version there; under Xvfb the installed desktop entry opens
#      a downloaded QIF file, and the dialog must show it as the file to
#      convert with the statement proposed beside it; the desktop must list
#      the program for QIF files and xdg-mime must take it as the default;
#      screenshots of the dialog and of the desktop's "Open with" listing;
#   4. apt-get remove, then purge: no file or folder of the packages may be
#      left, nor a trace of them in the databases their triggers rebuilt.
#
#     scripts/package-test.sh [--reuse]
#
# --reuse takes the packages the last run built instead of building them.
#
# Runs as root (debootstrap and chroot need it). Everything it builds goes to
# build/package/ (screenshots in build/package/screens/). The base system and
# the downloaded packages are cached in /var/cache/qifimport/package-test/
# (below $QIFIMPORT_CACHE when set), so later runs skip debootstrap. DEB_BUILD_OPTIONS may ask
# for the tests in the package build; by default they are skipped, CI has just
# run them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEB_BUILD_OPTIONS,QIFIMPORT_CACHE bash "$0" "$@"
fi

repo=$PWD
out=$repo/build/package
cache=${QIFIMPORT_CACHE:-/var/cache/qifimport}/package-test
suite=bookworm
started=$SECONDS
step() { echo "== package: $* ($((SECONDS - started))s)"; }
fail() { echo "package-test: $*" >&2; exit 1; }

# --- tools -------------------------------------------------------------------
tools=(debhelper dpkg-dev fakeroot lintian debootstrap debian-archive-keyring
  desktop-file-utils appstream xvfb xauth xdotool xclip imagemagick git
  icewm python3-gi gir1.2-gtk-3.0)
. scripts/lib.sh
install_missing "${tools[@]}"

# --- build -------------------------------------------------------------------
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
src=$out/qifimport-$upstream
if [ "${1:-}" != --reuse ]; then
  step "building the packages"
  rm -rf "$out"
  mkdir -p "$src"
  # The work tree as it stands (tracked and new files, nothing ignored), so
  # no build output lands in the clone.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"

  build_debs "$src" "$out/build.log" || fail "building the packages failed (logs in $out)"
fi
rm -rf "$out/unpacked" "$out/screens"
mkdir -p "$out/screens"
debs=("$out"/qifimport_"$version"_*.deb "$out"/tallystone-standin_"$version"_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "no $deb"; done
changes=$(ls "$out"/qifimport_"$version"_*.changes)

# --- static checks -----------------------------------------------------------
step "lintian"
# Kept warnings are overridden in debian/*.lintian-overrides, with the reason.
# lintian would rather not run as root. The user it runs as may not be able
# to enter the clone, so it gets a copy of the packages in a folder of its own.
lint=$(mktemp -d)
find "$out" -maxdepth 1 -type f -exec cp {} "$lint" \;
chown -R nobody "$lint"
(cd "$lint" && runuser -u nobody -- env HOME="$lint" lintian --fail-on error,warning \
  --display-info "$lint/$(basename "$changes")") | tee "$out/lintian.txt" || {
  rm -rf "$lint"
  fail "lintian found errors or warnings"
}
rm -rf "$lint"
step "desktop entries and AppStream"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$out/unpacked"; done
desktop-file-validate "$out"/unpacked/usr/share/applications/*.desktop
appstreamcli validate --no-net "$out"/unpacked/usr/share/metainfo/*.metainfo.xml
# One version everywhere: the package, the release notes, the manual pages.
grep -q "<release version=\"$upstream\"" "$out"/unpacked/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metainfo has no release $upstream"
for page in "$out"/unpacked/usr/share/man/man1/*.1.gz; do
  zgrep -q "^\.TH .*\"qifimport $upstream\"" "$page" || fail "$(basename "$page") is not of $upstream"
done
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes," \
    "installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
done | tee "$out/sizes.txt"

# --- a fresh Debian 12 root --------------------------------------------------
# The mirrors apt is configured with for this suite, its updates and security.
# shellcheck disable=SC2016 # apt's own placeholders
mapfile -t repos < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
  "Identifier: Packages" "Component: main" |
  awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' | sort -u)
mirror=$(printf '%s\n' "${repos[@]}" | awk -v s="$suite" '$2 == s { print $1; exit }')
[ -n "$mirror" ] || fail "apt has no mirror for $suite main"

# The base is a minimal system with the plumbing every desktop has, which the
# test drives: gio (and its launcher), xdg-mime, the desktop-entry and MIME
# databases' triggers. It is made once a day and kept up to date with the
# suite's updates and security fixes.
include=libglib2.0-bin,xdg-utils,desktop-file-utils
key=$suite-$(date +%Y%m%d)-$(printf '%s %s' "$include" "${repos[*]}" | md5sum | cut -c1-8)
base=$cache/$key.tar.gz
mkdir -p "$cache/archives"

root=$(mktemp -d /var/tmp/qifimport-root.XXXXXX)
chmod 755 "$root" # apt's downloads run as _apt
mounts=()
helpers=()
xvfb=""
cleanup() {
  set +e
  # Whatever still runs in the root was started by this test.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  [ ${#helpers[@]} -gt 0 ] && kill "${helpers[@]}" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  # Only remove the root once nothing is mounted below it.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; fi
  rm -f "$base.part"
}
trap cleanup EXIT
bind() {
  mount "$@"
  mounts+=("${*: -1}")
}
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/tmp/home \
    XDG_CONFIG_HOME=/tmp/home/.config XDG_RUNTIME_DIR=/tmp/run DISPLAY="${DISPLAY:-}" \
    DEBIAN_FRONTEND=noninteractive "$@"
}

if [ -f "$base" ]; then
  step "unpacking the base system $base"
  tar -C "$root" -xzf "$base"
  made=""
else
  step "debootstrap $suite"
  logged "$out/debootstrap.log" 20 debootstrap --variant=minbase --include="$include" \
    --cache-dir="$cache/archives" "$suite" "$root" "$mirror" || fail "debootstrap failed"
  printf '%s\n' "${repos[@]}" | awk '{ print "deb " $1 " " $2 " main" }' \
    >"$root/etc/apt/sources.list"
  made=yes
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A throw-away root needs no fsync after every file dpkg writes.
echo 'DPkg::Options { "--force-unsafe-io"; };' >"$root/etc/apt/apt.conf.d/90unsafe-io"
mkdir -p "$root/tmp/.X11-unix" "$root/var/cache/apt/archives"
bind -t proc proc "$root/proc"
bind -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
bind --bind "$cache/archives" "$root/var/cache/apt/archives"
in_root apt-get update -qq
if [ -n "$made" ]; then
  logged "$out/upgrade.log" 20 in_root apt-get upgrade -y -qq || fail "apt-get upgrade failed"
  step "caching the base system as $base"
  tar -C "$root" --exclude=./proc/* --exclude=./dev/pts/* --exclude=./var/cache/apt/archives/* \
    -czf "$base.part" . && mv "$base.part" "$base"
  # Older bases of the suite are of no more use.
  find "$cache" -maxdepth 1 -name "$suite-*.tar.gz" ! -name "$key.tar.gz" -delete
fi
mkdir -p "$root/tmp/home" "$root/tmp/run" "$root/tmp/Downloads"
chmod 700 "$root/tmp/run"

step "apt-get install the packages"
(cd "$root" && find . -xdev) >"$out/files-before.txt"
cp "${debs[@]}" "$root/tmp/"
logged "$out/install.log" 30 \
  in_root sh -c 'cd /tmp && apt-get install -y -q ./qifimport_*.deb ./tallystone-standin_*.deb' ||
  fail "apt-get install failed"
grep -E "newly installed" "$out/install.log"
rm -f "$root"/tmp/*.deb
in_root dpkg -L qifimport tallystone-standin | grep -vx "/\." | sort -u >"$out/package-files.txt"

step "the installed programs"
for program in qif2tsw qifimport; do
  [ "$(in_root "$program" --version | head -n1)" = "$program $upstream" ] || fail "$program --version"
done
qif="/tmp/Downloads/bank statement June.qif"
cp samples/bank-cheque.qif "$root$qif"
[[ $(in_root gio info -a standard::content-type "$qif") == *"content-type: application/x-qw"* ]] ||
  fail "a .qif file is not of the type application/x-qw"
in_root gio mime application/x-qw | tee "$out/gio-mime.txt"
grep -q "^	qifimport.desktop" "$out/gio-mime.txt" ||
  fail "the desktop does not offer qifimport for QIF files"
[[ $(in_root gio mime application/x-tallystone-statement) == *": tallystone-standin.desktop"* ]] ||
  fail "the stand-in is not the program for .tsw files"

step "opening a downloaded QIF file through the desktop entry"
start_xvfb "$out" || fail "Xvfb did not start"
bind --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# A window manager for the screenshots' frames and the keyboard focus. The
# desktop side runs on this machine but sees the root's programs and data.
desktop=(env HOME="$out/desktop-home" PATH="$PATH:$root/usr/bin"
  XDG_DATA_DIRS="$root/usr/share:/usr/share")
mkdir -p "$out/desktop-home"
"${desktop[@]}" icewm >"$out/icewm.log" 2>&1 &
helpers+=($!)

# The first window with exactly this name, once it shows.
window() { wait_for_window "^$1\$"; }

# The accounts, as the accounting product lists them before an import:
# without them the dialog opens with a notice over it.
in_root tallystone-standin --write-account-list >/dev/null ||
  fail "the stand-in could not write the account list"
in_root gio launch /usr/share/applications/qifimport.desktop "$qif"
dialog=$(window "Import Bank Statement") || fail "no Import Bank Statement window"
sleep 1
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
sleep 0.5
import -frame -window "$dialog" "$out/screens/installed-dialog.png"

# The text of the field that the keys lead to, through the clipboard.
field() {
  xdotool key --delay 100 "$@" ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard
}
text1=$(field Tab)
text2=$(field Tab Tab)
[ "$text1" = "$qif" ] || fail "QIF File to Convert shows '$text1', not '$qif'"
[ "$text2" = "${qif%.qif}.TSW" ] || fail "Save Converted File As shows '$text2'"
echo "the dialog shows '$text1' and proposes '$text2'"
xdotool key Tab Tab Tab Return # the account, the link, then Cancel
for _ in $(seq 1 50); do
  xdotool search --name "^Import Bank Statement$" >/dev/null 2>&1 || break
  sleep 0.1
done
if xdotool search --name "^Import Bank Statement$" >/dev/null 2>&1; then
  fail "Cancel did not close the dialog"
fi

# What a desktop offers for the file: GTK's "Open with" dialog, as file
# managers show it.
"${desktop[@]}" /usr/bin/python3 - "$root$qif" >"$out/open-with.log" 2>&1 <<'EOF' &
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk

# What the desktop offers for the file's type, for the script to check.
content_type, _ = Gio.content_type_guess(sys.argv[1], None)
print("offered:", " ".join(a.get_id() for a in Gio.AppInfo.get_all_for_type(content_type)),
      flush=True)
dialog = Gtk.AppChooserDialog.new(None, 0, Gio.File.new_for_path(sys.argv[1]))
dialog.set_heading("Select an application to open “%s”" % os.path.basename(sys.argv[1]))
dialog.connect("response", lambda *_: Gtk.main_quit())
dialog.show_all()
Gtk.main()
EOF
helpers+=($!)
chooser=$(window "Select Application") || fail "no Open With dialog"
grep -qE "^offered:(.* )?qifimport\.desktop( |$)" "$out/open-with.log" ||
  fail "the desktop does not offer qifimport for a QIF file: $(grep offered "$out/open-with.log")"
sleep 1
import -frame -window "$chooser" "$out/screens/open-with.png"
kill "${helpers[@]}" 2>/dev/null || true
helpers=()

step "xdg-mime default for QIF files"
echo "before: $(in_root xdg-mime query default application/x-qw)"
in_root xdg-mime default qifimport.desktop application/x-qw
[ "$(in_root xdg-mime query default application/x-qw)" = qifimport.desktop ] ||
  fail "xdg-mime does not take qifimport as the default for QIF files"

step "apt-get remove"
logged "$out/remove.log" 20 in_root apt-get remove -y -q qifimport tallystone-standin ||
  fail "apt-get remove failed"
left=()
while IFS= read -r f; do
  if [ -e "$root$f" ] && [ ! -d "$root$f" ]; then left+=("$f"); fi
done <"$out/package-files.txt"
[ ${#left[@]} -eq 0 ] || fail "left after apt-get remove: ${left[*]}"

step "purge and autoremove"
# Purge by dpkg: apt no longer knows packages that came from files. The
# dependencies go too, except what packages of the base recommend.
in_root dpkg --purge qifimport tallystone-standin >>"$out/remove.log" 2>&1
in_root apt-get autoremove --purge -y -q >>"$out/remove.log" 2>&1 ||
  { tail -n 20 "$out/remove.log"; fail "apt-get autoremove failed"; }
# No folder the packages brought either, unless a package still installed
# owns it.
while IFS= read -r f; do
  if [ -e "$root$f" ] && ! grep -qxF ".$f" "$out/files-before.txt" &&
    ! in_root dpkg-query -S "$f" >/dev/null 2>&1; then
    left+=("$f")
  fi
done <"$out/package-files.txt"
[ ${#left[@]} -eq 0 ] || fail "left after purging: ${left[*]}"
# Nor a trace in what the triggers rebuilt: the desktop-entry, MIME and icon
# databases, or any other file by name or content.
traces=$(cd "$root" && {
  find etc usr var/lib opt -xdev \( -path var/lib/dpkg -o -path var/lib/apt \) -prune \
    -o \( -iname '*qifimport*' -o -iname '*tallystone*' \) -print
  grep -rla --exclude-dir=dpkg --exclude-dir=apt -e qifimport -e tallystone \
    etc usr/share var/lib opt || true # nothing found
} | sort -u)
[ -z "$traces" ] || fail "traces left after purging: $traces"
step "passed"
